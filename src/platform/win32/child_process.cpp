#include "platform/child_process.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/number_text.h"
#include "platform/win32/child_command.h"
#include "platform/win32/wide_text.h"

namespace pemvora::platform {
namespace {

// The exit status of a child the monitor ended: Windows has no SIGTERM to send, so both asking
// and making a child end are TerminateProcess, which gives the child no say (as `taskkill /f`).
constexpr UINT kEndedStatus = 1;

// Closes a kernel handle it owns; nullptr and INVALID_HANDLE_VALUE own nothing.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    [[nodiscard]] bool valid() const {
        return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
    }
    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

class Win32Child final : public ChildProcess {
public:
    explicit Win32Child(Handle process) : process_(std::move(process)) {}

    std::optional<ChildExit> poll() override {
        if (exit_) {
            return exit_;
        }
        const DWORD waited = ::WaitForSingleObject(process_.get(), 0);
        if (waited == WAIT_TIMEOUT) {
            return std::nullopt;
        }
        DWORD status = 0;
        if (waited != WAIT_OBJECT_0 || ::GetExitCodeProcess(process_.get(), &status) == 0) {
            // Its end is known, its status not (as a child reaped elsewhere on Linux).
            exit_ = ChildExit{.signalled = false, .code = -1};
        } else {
            // An exception's status (0xC0000005) is negative here: text() writes it in hex.
            exit_ = ChildExit{.signalled = false, .code = static_cast<int>(status)};
        }
        return exit_;
    }

    // Windows has no request to end that a program must heed (a console control event would
    // reach every program on the console, the monitor too, and a child without a console none),
    // so asking is already making it end.
    void askToEnd() override { forceToEnd(); }

    void forceToEnd() override {
        if (!exit_) {
            ::TerminateProcess(process_.get(), kEndedStatus);
        }
    }

private:
    Handle process_;
    std::optional<ChildExit> exit_;
};

bool sameName(std::wstring_view a, std::wstring_view b) {
    // Windows' variable names are the same whatever their case.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The name of an entry "NAME=value"; the hidden ones of the current folders ("=C:=C:\x") start
// with their "=".
std::wstring_view nameOf(std::wstring_view entry) {
    return entry.substr(0, entry.find(L'=', 1));
}

// The monitor's environment, entry by entry.
std::vector<std::wstring> ownEnvironment() {
    std::vector<std::wstring> entries;
    const std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> block(
        ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
    for (const wchar_t* entry = block.get(); entry != nullptr && *entry != L'\0';
         entry += entries.back().size() + 1) {
        entries.emplace_back(entry);
    }
    return entries;
}

// Whether a program's path names a folder (or a drive), so that PATH is not searched.
bool namesAFolder(std::wstring_view program) {
    return program.find_first_of(L"\\/:") != std::wstring_view::npos;
}

// The text that `fill` (a call that writes into a buffer of the size given and returns its
// length, or the size it needs) gives, asked again with the size it needs; empty when it fails.
template <typename Fill>
std::wstring filled(Fill fill) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) {
            return {};
        }
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(length);
    }
}

// The file that `program` names: as given (with ".exe" when it has no extension and is not
// there without) when it names a folder, else the first of the folders of PATH that holds it,
// as posix_spawnp looks it up. Sets `error` when there is none.
std::wstring resolved(const std::wstring& program, std::string& error) {
    std::wstring found;
    if (namesAFolder(program)) {
        found = program;
        const std::size_t name = program.find_last_of(L"\\/:") + 1;
        if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES &&
            program.find(L'.', name) == std::wstring::npos) {
            found += L".exe";
        }
    } else {
        const std::wstring path = filled([](wchar_t* buffer, DWORD size) {
            return ::GetEnvironmentVariableW(L"PATH", buffer, size);
        });
        // SearchPathW adds the extension only to a name without one; with an empty PATH it
        // would search the system's folders, posix_spawnp none.
        if (!path.empty()) {
            found = filled([&path, &program](wchar_t* buffer, DWORD size) {
                return ::SearchPathW(path.c_str(), program.c_str(), L".exe", size, buffer, nullptr);
            });
        }
        if (found.empty()) {
            error = std::make_error_code(std::errc::no_such_file_or_directory).message();
            return {};
        }
    }
    return found;
}

bool endsWithNoCase(std::wstring_view text, std::wstring_view end) {
    return text.size() >= end.size() && sameName(text.substr(text.size() - end.size()), end);
}

// Refuses a file that Windows would not run as a program of its own: a batch file, which
// CreateProcess hands to cmd.exe (whose parsing of a command line is not the one the arguments
// are quoted for, so that an argument could run commands), and any other file that is no program
// image (CreateProcess picks cmd.exe for a file that is no image by its name, so a file that
// starts "MZ" is run as itself whatever its name).
bool runnable(const std::wstring& file, std::string& error) {
    std::wstring_view name = file;
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        name.remove_suffix(1);  // Windows drops them: "x.bat." is x.bat
    }
    if (endsWithNoCase(name, L".bat") || endsWithNoCase(name, L".cmd")) {
        error =
            "a batch file runs through cmd.exe, which would read its arguments as "
            "commands: give a program (.exe)";
        return false;
    }
    const Handle opened(::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened.valid()) {
        error = win32::lastWindowsError().message();
        return false;
    }
    std::array<char, 2> start{};
    DWORD read = 0;
    if (::ReadFile(opened.get(), start.data(), static_cast<DWORD>(start.size()), &read, nullptr) ==
            0 ||
        read != start.size() || start[0] != 'M' || start[1] != 'Z') {
        error = "not a Windows program (.exe)";
        return false;
    }
    return true;
}

// An inheritable copy of one of the monitor's standard handles, or of `fallback` when it has
// none (the window has no console).
Handle inheritableCopy(DWORD which, HANDLE fallback) {
    HANDLE own = ::GetStdHandle(which);
    if (own == nullptr || own == INVALID_HANDLE_VALUE) {
        own = fallback;
    }
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS) == 0) {
        return {};
    }
    return Handle(copy);
}

class AttributeList {
public:
    explicit AttributeList(std::vector<HANDLE>& inherited) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (::InitializeProcThreadAttributeList(list_, 1, 0, &size) == 0) {
            list_ = nullptr;
            return;
        }
        if (::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                        inherited.data(), inherited.size() * sizeof(HANDLE),
                                        nullptr, nullptr) == 0) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList() {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::vector<std::uint8_t> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

namespace win32 {

namespace {

void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring commandLineOf(const std::wstring& program, const std::vector<std::string>& arguments) {
    std::wstring line = L'"' + program + L'"';
    for (const std::string& argument : arguments) {
        line += L' ';
        appendQuoted(line, widen(argument));
    }
    return line;
}

std::wstring environmentBlockOf(const std::vector<std::wstring>& own, const ChildCommand& command) {
    std::vector<std::wstring> set;
    set.reserve(command.environment.size());
    for (const auto& [name, value] : command.environment) {
        set.push_back(widen(name) + L'=' + widen(value));
    }
    std::vector<std::wstring> left;
    left.reserve(command.removed.size());
    for (const std::string& name : command.removed) {
        left.push_back(widen(name));
    }
    std::vector<std::wstring> entries;
    for (const std::wstring& entry : own) {
        const std::wstring_view name = nameOf(entry);
        const auto named = [name](const std::wstring& other) {
            return sameName(name, nameOf(other));
        };
        if (std::none_of(set.begin(), set.end(), named) &&
            std::none_of(left.begin(), left.end(), named)) {
            entries.emplace_back(entry);
        }
    }
    entries.insert(entries.end(), set.begin(), set.end());
    std::stable_sort(
        entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
            const std::wstring_view x = nameOf(a);
            const std::wstring_view y = nameOf(b);
            return ::CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                          static_cast<int>(y.size()), TRUE) == CSTR_LESS_THAN;
        });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block.append(entry).push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

}  // namespace win32

std::string ChildExit::text() const {
    if (signalled) {
        return "was ended by signal " + intToText(code);
    }
    if (code == -1) {
        return "ended";
    }
    if (code < 0) {
        // An exception's status, as Windows writes it.
        std::string hex(8, '0');
        auto status = static_cast<std::uint32_t>(code);
        for (auto digit = hex.rbegin(); digit != hex.rend(); ++digit, status >>= 4U) {
            *digit = "0123456789ABCDEF"[status & 0xFU];
        }
        return "ended with status 0x" + hex;
    }
    return "exited with status " + intToText(code);
}

std::unique_ptr<ChildProcess> startChild(const ChildCommand& command, std::string& error) {
    const std::wstring program = win32::widen(command.program);
    const std::wstring file = resolved(program, error);
    if (file.empty() || !runnable(file, error)) {
        return nullptr;
    }
    std::wstring line = win32::commandLineOf(program, command.arguments);
    std::wstring environment = win32::environmentBlockOf(ownEnvironment(), command);

    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                    .lpSecurityDescriptor = nullptr,
                                    .bInheritHandle = TRUE};
    const Handle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    const Handle output = inheritableCopy(STD_OUTPUT_HANDLE, nul.get());
    const Handle errors = inheritableCopy(STD_ERROR_HANDLE, nul.get());
    if (!nul.valid() || !output.valid() || !errors.valid()) {
        error = win32::lastWindowsError().message();
        return nullptr;
    }
    // The child inherits these three and no other handle of the monitor (its log, its port).
    std::vector<HANDLE> inherited{nul.get(), output.get(), errors.get()};
    const AttributeList attributes(inherited);
    if (attributes.get() == nullptr) {
        error = win32::lastWindowsError().message();
        return nullptr;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = output.get();
    startup.StartupInfo.hStdError = errors.get();
    startup.lpAttributeList = attributes.get();
    // A console program shares the console of a monitor that has one (`pemvora log`), as on
    // Linux it writes to the same terminal; started by the window, which has none, it would get
    // a console window of its own, flashing up at each alarm: it runs without one.
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
    if (::GetConsoleWindow() == nullptr && ::GetConsoleCP() == 0) {
        flags |= CREATE_NO_WINDOW;
    }
    PROCESS_INFORMATION started{};
    if (::CreateProcessW(file.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                         environment.data(), nullptr, &startup.StartupInfo, &started) == 0) {
        error = win32::lastWindowsError().message();
        return nullptr;
    }
    const Handle thread(started.hThread);
    return std::make_unique<Win32Child>(Handle(started.hProcess));
}

}  // namespace pemvora::platform
