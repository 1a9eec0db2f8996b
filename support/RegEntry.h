// Reading the product's settings: keys below one root and their string values, from the
// read-only settings file that stands in for the machine's registry.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace tervane {

class RegistryFile;

// The settings file: $TERVANE_REGISTRY; else, for a program of the build tree, the build's;
// else the one the installation ships.
QString SettingsFilePath();
// The folder the package installs the product in, "" for a program of the build tree: where
// the texts are when the settings cannot say.
QString PackageFolder();

class RegEntry {
public:
    static constexpr uint32_t kLocalMachine = 0x80000002;  // the only hive there is

    RegEntry();
    ~RegEntry();
    RegEntry(const RegEntry&) = delete;
    RegEntry& operator=(const RegEntry&) = delete;

    const QString DefaultRoot = QStringLiteral("SOFTWARE\\Corvath");

    // Opens `subKey` below DefaultRoot, blanks at both ends and trailing backslashes removed.
    // Throws RaisedError 5001 when the key cannot be opened.
    void OpenKey(const QString& subKey);
    // The value's text, of any length; "" when no key is open or the value is missing.
    QString GetString(const QString& valueName) const;
    void CloseKey();

    // Opens the key `path` of `hive`. Throws RaisedError 5001 (source "RegEntry.OpenInternal",
    // text 110001 with the path) when the settings file cannot be read or holds no such key.
    void OpenInternal(uint32_t hive, const QString& path);

private:
    std::shared_ptr<const RegistryFile> file_;  // null while no key is open
    QString keyPath_;
};

}  // namespace tervane
