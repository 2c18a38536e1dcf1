namespace pemvora::app::win32 {
int programEntry(int argc, char** argv);
}

int main(int argc, char** argv) {
    return pemvora::app::win32::programEntry(argc, argv);
}
