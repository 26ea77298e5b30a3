/*
 * Runs the shared shell as Talvenor, with the build's version and arguments.
 */
#include "shell/entry.h"

int main(int argc, char** argv) {
  marrowgate::shell::Main(marrowgate::base::AppName::Talvenor, MARROWGATE_VERSION, argc, argv);
}
