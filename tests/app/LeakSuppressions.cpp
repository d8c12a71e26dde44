// The leak checker's list of leaks that are not ours: fontconfig keeps a
// little of its configuration parse for the life of the process, whichever
// program asks it for fonts. The sanitizer runtime asks for this list by
// name.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
