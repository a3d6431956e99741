// A shared library that install-desktop-entry's test leaves where no loader
// looks.
int pb_absent_library_answer();
int pb_absent_library_answer() {
    return 42;
}
