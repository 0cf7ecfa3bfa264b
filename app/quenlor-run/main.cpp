#include "Commands.h"

int main(int argc, char** argv) {
    return MainUnit::RunMain(argc, argv);
}
