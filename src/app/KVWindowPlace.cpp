/*
 * Keeps the main window's geometry record as Base64 text under one key of the settings file in the
 * given folder. Saving loads the whole file and writes it back, so other keys survive, while
 * loading turns any EKorvelaError into an empty record.
 */
#include "app/KVWindowPlace.h"

#include "platform/INIFile.h"
#include "platform/KVError.h"
#include "platform/KVIni.h"

namespace kv {

namespace {

constexpr const char* Section = "Window";
constexpr const char* Key = "Geometry";

} // namespace

QByteArray LoadWindowGeometry(const std::filesystem::path& settingsFolder)
{
    try {
        const TINIFile ini = TINIFile::Load(settingsFolder / SettingsFileName);
        const std::string text = ini.ReadString(Section, Key, std::string());
        // A missing key reads as the empty default string, which decodes to an empty record.
        return QByteArray::fromBase64(QByteArray::fromStdString(text));
    } catch (const EKorvelaError&) {
        return {}; // an unreadable file leaves the window at its first size
    }
}

void SaveWindowGeometry(const std::filesystem::path& settingsFolder, const QByteArray& geometry)
{
    const std::filesystem::path file = settingsFolder / SettingsFileName;
    TINIFile ini = TINIFile::Load(file);
    ini.WriteString(Section, Key, geometry.toBase64().toStdString());
    ini.Save(file);
}

} // namespace kv
