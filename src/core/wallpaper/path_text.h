#pragma once

// Paths between Qt text and std::filesystem for the code that works on the
// data folder with the standard library: UTF-8 both ways.

#include <QString>

#include <filesystem>

namespace kestrune::core::path_text {

inline std::filesystem::path to_path(const QString &text)
{
    return std::filesystem::path(text.toStdString());
}

inline QString to_qstring(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

} // namespace kestrune::core::path_text
