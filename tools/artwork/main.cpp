// pacelink-artwork OUT [DESCRIPTORS]: draws every picture and the start sound of the app into
// the resource folder OUT. DESCRIPTORS is the folder of the animation descriptors, whose
// frame rectangles the sprite sheets are drawn into. Run by the build; needs no display.

#include <QGuiApplication>

#include <cstdio>

#include "Draw.h"
#include "Icons.h"
#include "Programs.h"
#include "Scenes.h"
#include "Sheets.h"
#include "Sound.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: pacelink-artwork OUT [DESCRIPTORS]\n");
        return 2;
    }
    const QString out = args[1];
    const QString descriptors = args.value(2);
    using namespace pacelink::artwork;
    removeVariants(out);
    drawIcons(out);
    drawPrograms(out);
    drawScenes(out);
    drawSheets(out, descriptors);
    writeStartSound(out);
    return 0;
}
