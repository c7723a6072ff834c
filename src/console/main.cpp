#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: veskar [--console] [/HIDE]");
            return 0;
        }
    }
    std::puts("Veskar version 3.0 Ovix");
    return 0;
}
