/*
 * Converts text between the program's UTF-8 and Windows' UTF-16, and Windows error codes into
 * std::error_code. Both text conversions call Windows twice, first to measure and then to fill a
 * string of that size. The command line is read in UTF-16 and passes through narrow, one argument
 * at a time.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <shellapi.h>

#include <climits>

namespace pemvora::platform::win32 {

std::wstring widen(std::string_view utf8) {
    // Windows takes the size as an int and treats a size of 0 as an error, so neither case reaches
    // it.
    if (utf8.empty() || utf8.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // With an explicit size the text needs no terminator, and the count includes none: the two
    // bytes of "é" give a length of 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    // Counts bytes, not characters: "Ω" is one UTF-16 unit but two bytes of UTF-8.
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::error_code windowsError(unsigned long code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        // A file another program holds open thus reads the same as one the user has no rights to.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_WRITE_PROTECT:
            return std::make_error_code(std::errc::read_only_file_system);
        case ERROR_DIRECTORY:
            return std::make_error_code(std::errc::not_a_directory);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::make_error_code(std::errc::filename_too_long);
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return std::make_error_code(std::errc::invalid_argument);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::make_error_code(std::errc::not_enough_memory);
        case ERROR_GEN_FAILURE:
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
            return std::make_error_code(std::errc::io_error);
        default:
            // The system category keeps the number, so message() gives Windows' own text for it.
            return {static_cast<int>(code), std::system_category()};
    }
}

std::error_code lastWindowsError() {
    // Call this straight after the failed call: another Windows call in between may overwrite the
    // thread's last error.
    return windowsError(::GetLastError());
}

std::vector<std::string> commandLineArguments() {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    // Index 0 is the program's name. If the split failed, `wide` is null and the list stays empty.
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(narrow(wide[i]));
    }
    ::LocalFree(wide);
    return args;
}

}  // namespace pemvora::platform::win32
