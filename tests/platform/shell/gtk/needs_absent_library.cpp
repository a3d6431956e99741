// A program that needs absent_library.cpp's library and carries no path to it.
int pb_absent_library_answer();
int main() {
    return pb_absent_library_answer() == 42 ? 0 : 1;
}
