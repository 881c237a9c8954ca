// The program that the shared precompiled headers of the test programs are built with; it does
// nothing.

int main() {
    return 0;
}
