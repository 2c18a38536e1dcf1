// Linked into every GUI test program.

// LeakSanitizer reads these at exit. The system's fontconfig keeps a pattern of its own cache
// until the process ends (256 + 32 bytes, allocated inside libfontconfig, never ours); nothing
// else is excused.
// LeakSanitizer looks this hook up by its reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions();
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
