// pemvora.exe: the command-line tools of the Windows build.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/win32/wide_text.h"
#include "tools/pemvora_commands.h"

int main() {
    // The program's texts are UTF-8, and so is what a console shows of them. Standard output
    // and error pass bytes as they are: Windows would turn each LF into CR LF.
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    return pemvora::tools::runPemvora(pemvora::platform::win32::commandLineArguments(), stdout,
                                      stderr);
}
