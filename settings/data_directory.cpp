// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/data_directory.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace sorvanta {

namespace {
constexpr const char* kUserFolder = "Sorvanta";

// Encodes the path as the bytes Qt itself hands to the file system, which access() and
// std::filesystem then take unchanged.
std::string local_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
}  // namespace

bool may_write_in(const std::string& dir) {
    // Making a file takes both writing and searching the directory.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string prepare_data_directory(const std::string& program_dir, const std::string& documents_dir,
                                   const WritableCheck& writable) {
    // An empty documents path must stop here: the join below would turn it into "/Sorvanta", at
    // the file system's root.
    if (writable(program_dir) || documents_dir.empty()) {
        return program_dir;
    }
    std::string dir = documents_dir;
    // "/home/a/Documents//" becomes "/home/a/Documents"; the size test leaves "/" whole, and the
    // join below then adds no second slash to it.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    dir += dir == "/" ? kUserFolder : std::string("/") + kUserFolder;
    // With an error code, a directory that cannot be made does not throw, and the path is still
    // returned.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

// Call it once the QCoreApplication exists, since applicationDirPath() needs one.
std::string program_data_directory() {
    return prepare_data_directory(
        local_path(QCoreApplication::applicationDirPath()),
        local_path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
        may_write_in);
}

}  // namespace sorvanta
