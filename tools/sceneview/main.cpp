/*
 * Passes the arguments after the program's name to SceneViewMain and returns its exit code.
 */
#include "tools/sceneview/SceneView.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return QNSceneView::SceneViewMain(std::vector<std::string>(argv + 1, argv + argc));
}
