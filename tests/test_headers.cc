// The translation unit that the test programs' precompiled headers are
// built with (see CMakeLists.txt); it holds no code of its own.
