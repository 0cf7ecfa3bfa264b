#include "files/StandardDescriptors.h"
#include "quenlor-run/Commands.h"

int main(int argc, char** argv) {
    // Before any file is opened, so that none takes the place of a closed standard stream.
    if (!Headless::Files::OpenStandardDescriptors())
        return 2;
    return App::RunMain(argc, argv);
}
