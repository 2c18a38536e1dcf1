#include "platform/qt/qt_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include "platform/qt/qt_conversions.h"

namespace pemvora::platform::qt {
namespace {

// A value as the file wrote it: QSettings splits "a, b" into a list.
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(", ");
    }
    return value.toString();
}

void copyGroup(QSettings& file, const QString& group, MemorySettings& settings) {
    const std::string section = group == "General" ? std::string() : toStdString(group);
    settings.addSection(section);
    for (const QString& key : file.childKeys()) {
        settings.set(section, toStdString(key), toStdString(textOf(file.value(key))));
    }
}

}  // namespace

QString userSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/pemvora/pemvora.conf";
}

std::unique_ptr<MemorySettings> readSettingsFile(const QString& path, std::string& problem) {
    problem.clear();
    auto settings = std::make_unique<MemorySettings>();
    const QFileInfo info(path);
    if (!info.exists()) {
        return settings;
    }
    // Reading a FIFO would wait for a writer, and a device might never end.
    if (!info.isFile()) {
        problem = toStdString(path) + (info.isDir() ? " is a directory" : " is not a regular file");
        return settings;
    }
    QSettings file(path, QSettings::IniFormat);
    // The file is parsed at the first look into it, so its status is known only after that.
    const QStringList topKeys = file.childKeys();
    if (!topKeys.isEmpty()) {
        copyGroup(file, "General", *settings);
    }
    for (const QString& group : file.childGroups()) {
        file.beginGroup(group);
        copyGroup(file, group, *settings);
        file.endGroup();
    }
    if (!info.isReadable() || file.status() == QSettings::AccessError) {
        problem = toStdString(path) + " cannot be read";
        return std::make_unique<MemorySettings>();
    }
    if (file.status() == QSettings::FormatError) {
        problem = toStdString(path) + " does not parse as an INI file";
        return std::make_unique<MemorySettings>();
    }
    return settings;
}

}  // namespace pemvora::platform::qt
