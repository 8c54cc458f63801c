#include <cstdio>

int main() {
    std::puts("Sorvanta: the main window is not built yet.");
    return 0;
}
