// A program for the child process tests: writes what it was started with into the file that
// PEMVORA_TEST_OUT names, as records "key<TAB>value<NUL>" in UTF-8 (a value may hold any
// character but NUL): "crt" for each argument as the C runtime read it, "shell" for each as
// CommandLineToArgvW reads the command line, "env" for each entry of its environment block in the
// block's order, and "stdin" for what a read of its standard input gave ("eof", "data" or
// "error"). The file is complete once it has its name. It says "child_env_dump: out" on its
// standard output and "child_env_dump: errors" on its standard error. Then it exits with
// PEMVORA_TEST_EXIT, or with PEMVORA_TEST_MODE=sleep waits two minutes first.
#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

namespace {

std::string utf8(const wchar_t* text, int size = -1) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, size, bytes.data(), length, nullptr, nullptr);
    if (size < 0 && !bytes.empty()) {
        bytes.pop_back();  // the NUL written with a NUL-ended text
    }
    return bytes;
}

void record(std::string& out, const char* key, const std::string& value) {
    out.append(key).append("\t").append(value).push_back('\0');
}

std::wstring variable(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    return length == 0 || length >= 1024 ? std::wstring() : std::wstring(value, length);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::string out;
    record(out, "name", utf8(argv[0]));
    for (int i = 1; i < argc; ++i) {
        record(out, "crt", utf8(argv[i]));
    }
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 1; words != nullptr && i < count; ++i) {
        record(out, "shell", utf8(words[i]));
    }
    ::LocalFree(words);
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        record(out, "env", utf8(entry));
    }
    ::FreeEnvironmentStringsW(block);
    char got = 0;
    DWORD read = 0;
    const BOOL readOk = ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &got, 1, &read, nullptr);
    record(out, "stdin", readOk == 0 ? "error" : read == 0 ? "eof" : "data");

    const std::wstring path = variable(L"PEMVORA_TEST_OUT");
    if (path.empty()) {
        return 100;
    }
    const std::wstring partial = path + L".partial";
    HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        ::WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) == 0) {
        return 101;
    }
    ::CloseHandle(file);
    if (::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        return 102;
    }
    for (const auto& [which, line] : {std::pair{STD_OUTPUT_HANDLE, "child_env_dump: out\n"},
                                      std::pair{STD_ERROR_HANDLE, "child_env_dump: errors\n"}}) {
        ::WriteFile(::GetStdHandle(which), line, static_cast<DWORD>(std::strlen(line)), &written,
                    nullptr);
    }
    if (variable(L"PEMVORA_TEST_MODE") == L"sleep") {
        ::Sleep(120000);
    }
    return static_cast<int>(std::wcstol(variable(L"PEMVORA_TEST_EXIT").c_str(), nullptr, 10));
}
