// maze-render: the maze engine without a window (see render.h).
#include "tools/render.h"

int main(int argc, char** argv) { return renderMain(argc, argv, stdout, stderr); }
