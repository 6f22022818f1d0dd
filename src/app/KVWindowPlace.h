#pragma once
// Where and how large the main window was left, kept in the settings file ("Korvela.ini",
// section "Window") so that the next run opens it there. Qt's own geometry record (screen,
// position, size, maximised state) is stored as Base64 text.

#include <QByteArray>

#include <filesystem>

namespace kv {

// The stored record of the settings folder; empty when there is none (or the file cannot be read).
QByteArray LoadWindowGeometry(const std::filesystem::path& settingsFolder);

// Stores the record, keeping every other key of the file. Throws EKorvelaError on failure.
void SaveWindowGeometry(const std::filesystem::path& settingsFolder, const QByteArray& geometry);

} // namespace kv
