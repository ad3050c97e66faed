/*
 * Composes each default folder from an environment variable or, failing that, a folder under home.
 * The default functions only build paths; makePrivateDirectory() is what touches the disk.
 */
#include "desktop/shell/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pacelink::desktop {

namespace {

QString baseDir(const char* variable, const char* fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && !QDir::isRelativePath(value)) return value;
    return QDir::homePath() + "/" + fallback;
}

}  // namespace

std::string defaultDocumentsDir() {
    return (baseDir("XDG_DATA_HOME", ".local/share") + "/pacelink").toStdString();
}

std::string defaultCacheDir() {
    return (baseDir("XDG_CACHE_HOME", ".cache") + "/pacelink").toStdString();
}

// Follows the cache folder: XDG_CACHE_HOME=/var/c gives /var/c/pacelink/tmp.
std::string defaultTemporaryDir() {
    return defaultCacheDir() + "/tmp";
}

std::string defaultStateDir() {
    return (baseDir("XDG_STATE_HOME", ".local/state") + "/pacelink").toStdString();
}

std::optional<std::string> makePrivateDirectory(const std::string& path) {
    const QString dir = QString::fromStdString(path);
    if (!QDir().mkpath(dir)) return "cannot create " + path;
    // mkpath() also succeeds for a folder that exists, so the mode is set in a step of its own. It
    // covers the last folder alone, not the parents.
    if (!QFile::setPermissions(dir,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return "cannot make " + path + " private";
    }
    return std::nullopt;
}

}  // namespace pacelink::desktop
