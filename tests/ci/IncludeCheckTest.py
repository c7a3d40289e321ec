#!/usr/bin/env python3
"""The include check (.ci/include-check) over small trees written for each case."""

import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "include-check")


def load_script():
    loader = importlib.machinery.SourceFileLoader("include_check", SCRIPT)
    spec = importlib.util.spec_from_loader("include_check", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def write_tree(root, files):
    """files: {path: [included path, ...]}; every included path is made too."""
    for path, includes in files.items():
        for target in includes:
            full = os.path.join(root, target)
            if not os.path.exists(full):
                os.makedirs(os.path.dirname(full), exist_ok=True)
                open(full, "w").close()
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as text:
            text.write("// a file of the test tree\n#pragma once\n")
            for target in includes:
                text.write(f'#include "{target}"\n')
            text.write("#include <vector>\n")


def run_check(root, *options):
    return subprocess.run([sys.executable, SCRIPT, "--root", root, *options],
                          capture_output=True, text=True)


# (name, including file, included path, the check passes)
CASES = [
    ("DownOneLayer", "logic/engine/Turn.cpp", "core/Log.h", True),
    ("DownSeveralLayers", "Main/WinMain.cpp", "platform/os/win32/Window.h", True),
    ("WithinOneFolder", "display/World.cpp", "display/terrain/Terrain.h", True),
    ("GameGuiOnEngineGui", "gui/game/Manager.cpp", "gui/engine/Widget.h", True),
    ("GuiOnNet", "gui/game/Lobby.cpp", "net/Events.h", True),
    ("DisplayOnLogicInterfaces", "display/Entity.cpp", "logic/interfaces/IEntityDisplay.h", True),
    ("DevicesOnOperatingSystem", "platform/devices/d3d9/Device.cpp", "platform/os/win32/Window.h", True),
    ("CoreUpToLogic", "core/Log.cpp", "logic/engine/Turn.h", False),
    ("PlatformUpToCore", "platform/os/files/File.cpp", "core/Log.h", False),
    ("NetUpToGui", "net/vexlink/Manager.cpp", "gui/engine/StringTable.h", False),
    ("GuiUpToMain", "gui/game/ManagerEvents.cpp", "Main/Services/Cursor.h", False),
    ("EngineGuiUpToGameGui", "gui/engine/Widget.cpp", "gui/game/Manager.h", False),
    ("DisplaySidewaysToMedia", "display/World.cpp", "media/Sound.h", False),
    ("RenderSidewaysToScript", "render/core/Engine.cpp", "script/Lua.h", False),
    ("DisplayIntoLogicInsides", "display/Entity.cpp", "logic/engine/Entity.h", False),
    ("MediaIntoLogicInsides", "media/Sound.cpp", "logic/game/Player.h", False),
    ("LogicOnRender", "logic/engine/Turn.cpp", "render/core/Engine.h", False),
    ("AiOnPlatform", "ai/Manager.cpp", "platform/os/win32/Window.h", False),
    ("OperatingSystemUpToDevices", "platform/os/win32/Window.cpp", "platform/devices/d3d9/Device.h", False),
    ("ProductOnTests", "core/Log.cpp", "tests/support/Fake.h", False),
]


class IncludeCheckTest(unittest.TestCase):
    def test_each_include_by_the_layers(self):
        check = load_script()
        for name, source, target, passes in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, {source: [target]})
                found = [(entry[0], entry[1], entry[2]) for entry in check.find_violations(root)]
                self.assertEqual(found, [] if passes else [(source, 3, target)])

    def test_a_planted_back_up_include_fails_a_clean_tree(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"logic/engine/Turn.cpp": ["core/Log.h"], "Main/WinMain.cpp": ["gui/game/Manager.h"]})
            self.assertEqual(run_check(root).returncode, 0)
            write_tree(root, {"core/Log.cpp": ["core/Log.h", "Main/WinMain.h"]})
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            self.assertIn("core/Log.cpp:4: includes Main/WinMain.h: Main/ stands above core/", result.stdout)

    def test_report_mode_lists_and_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"core/Log.cpp": ["render/Engine.h"]})
            result = run_check(root, "--report")
            self.assertEqual(result.returncode, 0)
            self.assertIn("core/Log.cpp:3: includes render/Engine.h", result.stdout)
            self.assertIn("core -> render: 1", result.stdout)

    def test_an_include_beside_the_file_is_its_own_folder(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"core/Log.cpp": ["core/Log.h"]})
            write_tree(root, {"logic/Turn.h": []})
            with open(os.path.join(root, "core/Log.cpp"), "a") as text:
                text.write('#include "Log.h"\n')
            self.assertEqual(run_check(root).returncode, 0)
            with open(os.path.join(root, "core/Log.cpp"), "a") as text:
                text.write('#include "../logic/Turn.h"\n')
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            self.assertIn("core/Log.cpp:6: includes ../logic/Turn.h: logic/ stands above core/", result.stdout)

    def test_an_exception_allows_its_file_only_and_a_stale_one_is_named(self):
        check = load_script()
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"media/Sound.cpp": ["gui/engine/Font.h", "gui/engine/Widget.h"],
                              "media/Music.cpp": ["gui/engine/Font.h"]})
            found = check.find_violations(root)
            excepted = {("media/Sound.cpp", "gui/engine"): "drawn with the GUI's fonts"}
            broken, stale = check.judge(found, excepted)
            self.assertEqual([(entry[0], entry[2]) for entry in broken], [("media/Music.cpp", "gui/engine/Font.h")])
            self.assertEqual(stale, [])
            gone = {("media/Video.cpp", "gui/engine"): "gone"}
            self.assertEqual(check.judge(found, {**excepted, **gone})[1], [("media/Video.cpp", "gui/engine")])

if __name__ == "__main__":
    unittest.main()
