// pemvora.exe: the command-line tools of the Windows build.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "tools/pemvora_commands.h"

namespace {

// The arguments as Windows has them, in UTF-16, made UTF-8: main's own are in the ANSI code
// page, which need not hold the characters of a folder's name.
std::vector<std::string> arguments() {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(pemvora::platform::win32::narrow(wide[i]));
    }
    ::LocalFree(wide);
    return args;
}

}  // namespace

int main() {
    // The program's texts are UTF-8, and so is what a console shows of them. Standard output
    // and error pass bytes as they are: Windows would turn each LF into CR LF.
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    return pemvora::tools::runPemvora(arguments(), stdout, stderr);
}
