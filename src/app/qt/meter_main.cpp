// pemvora-meter: the monitor window. It takes no command line of its own.
#include "app/qt/program_entry.h"

int main(int argc, char** argv) {
    return pemvora::app::qt::programEntry(argc, argv);
}
