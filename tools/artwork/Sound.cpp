/*
 * Builds a mono 16-bit WAV file in memory, a 44-byte header followed by the samples, and writes it
 * out in one go. The put functions append numbers low byte first, as the format requires, so the
 * header fields must be added in exactly this order. If writing fails, the whole program ends with
 * status 1.
 */
#include "Sound.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pacelink::artwork {

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.3;
constexpr double kPitch = 880;

// Masking also suits negative samples: -2 becomes the bytes FE FF.
void put16(std::vector<char>& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::vector<char>& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

void writeStartSound(const QString& out) {
    const int samples = static_cast<int>(kRate * kSeconds);
    std::vector<char> data;
    data.reserve(static_cast<std::size_t>(44 + 2 * samples));
    const quint32 bytes = static_cast<quint32>(2 * samples);
    data.insert(data.end(), {'R', 'I', 'F', 'F'});
    // Counts everything after this field, hence 44 - 8 = 36 bytes of header plus the samples.
    put32(data, 36 + bytes);
    data.insert(data.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(data, 16);
    put16(data, 1);  // PCM
    put16(data, 1);  // mono
    put32(data, kRate);
    put32(data, kRate * 2);
    put16(data, 2);
    put16(data, 16);
    data.insert(data.end(), {'d', 'a', 't', 'a'});
    put32(data, bytes);
    // Short fades at both ends keep the speaker from clicking; a touch of the octave above
    // makes the beep brighter than a bare sine.
    const double fadeIn = 0.01 * kRate;
    const double fadeOut = 0.08 * kRate;
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The lowest ramp wins: up over 441 samples, level, then down over 3528, with zero at both
        // ends.
        const double envelope = std::min({1.0, i / fadeIn, (samples - 1 - i) / fadeOut});
        const double wave = std::sin(2 * M_PI * kPitch * t) * 0.8 + std::sin(4 * M_PI * kPitch * t) * 0.2;
        // The two sines' weights add up to 1, so values stay within 0.6 * 32767, about 19660.
        put16(data, static_cast<int>(std::lround(wave * envelope * 0.6 * 32767)));
    }
    QDir().mkpath(out);
    QFile file(out + "/start.wav");
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size())) {
        std::fprintf(stderr, "artwork: cannot write %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        std::exit(1);
    }
}

}  // namespace pacelink::artwork
