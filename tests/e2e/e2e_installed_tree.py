#!/usr/bin/python3
"""The installed tree: the README's install command (its "Installing" part), run word for word
from a folder whose `build` is this build, with a temporary HOME, puts helmora and pkgsetup in
bin, the desktop entry in share/applications (valid to desktop-file-validate) and the icon it
names in share/icons/hicolor at the size its folder says. The installed programs name no folder
of the build tree. The entry's command, found on the PATH in the prefix as a desktop's menu
finds it and run from the home folder, starts the program under Xvfb: its main window, whose
class is the entry's StartupWMClass, comes up maximised with its toolbars, the Open Chart
dialog opens the plotting grid, and Exit from its menu ends it with exit code 0. The installed
pkgsetup looks for its package beside itself in the prefix. The README's removal command
then leaves none of the files the install wrote.

Usage: e2e_installed_tree.py CMAKE BUILD_DIR RESOURCE_DIR OUT_DIR  (README.md beside RESOURCE_DIR)
"""
import configparser
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from xsession import XSession, run_test
from e2e_helmora import GRID_TITLE, check, check_toolbars, close_tips, end_run, main_window, maximised, wait_for, \
    window_name

ENTRY = "share/applications/helmora.desktop"


def readme_commands(readme):
    """The install and the removal command of the README's "Installing" part."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    check("\n## Installing\n" in text, "%s has no Installing part" % readme)
    part = text.split("\n## Installing\n", 1)[1].split("\n## ", 1)[0]
    commands = [line[4:] for line in part.splitlines() if line.startswith("    ")]
    install = [c for c in commands if c.startswith("cmake --install build")]
    remove = [c for c in commands if c.startswith("xargs ")]
    check(len(install) == 1 and len(remove) == 1, "the Installing part's commands: %s" % commands)
    # It runs here as it stands: it must install below the (temporary) home, never the machine's own folders.
    words = shlex.split(install[0], comments=True)
    check("--prefix" in words and words[words.index("--prefix") + 1].startswith("~/"),
          "the install command does not install below the home: %s" % install[0])
    return install[0], remove[0]


def run_readme(x, command, folder, cmake):
    """Runs a README command in bash from `folder`, with the session's HOME."""
    env = {**x.env, "PATH": os.path.dirname(cmake) + os.pathsep + x.env.get("PATH", "")}
    result = subprocess.run(["bash", "-c", command], cwd=folder, env=env, capture_output=True, text=True,
                            timeout=120)
    check(result.returncode == 0, "%r failed: %s" % (command, (result.stderr or result.stdout)[-800:]))


def install(x, command, folder, cmake):
    """The README's install; the prefix it installed into and the files it wrote."""
    manifest = os.path.join(folder, "build", "install_manifest.txt")
    if os.path.exists(manifest):
        os.remove(manifest)
    run_readme(x, command, folder, cmake)
    with open(manifest) as f:
        written = [line for line in f.read().splitlines() if line]
    programs = [p for p in written if p.endswith("/bin/helmora")]
    check(len(programs) == 1, "the install wrote %s" % written)
    prefix = os.path.dirname(os.path.dirname(programs[0]))
    check(prefix == os.path.join(x.home, ".local"), "installed into %s, not the home's .local" % prefix)
    return prefix, written


def remove(x, command, folder, cmake, prefix, written):
    run_readme(x, command, folder, cmake)
    left = [p for p in written if os.path.lexists(p)]
    check(not left, "the removal left %s" % left)
    for below in ("bin", "share/applications", "share/icons"):
        for root, _, files in os.walk(os.path.join(prefix, below)):
            check(not files, "the removal left %s in %s" % (files, root))


def check_tree(prefix, build):
    for name in ("helmora", "pkgsetup"):
        path = os.path.join(prefix, "bin", name)
        check(os.path.isfile(path) and os.access(path, os.X_OK), "no program %s in the installed tree" % path)
        dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
        check(os.path.realpath(build) not in dynamic, "%s names the build tree: %s" % (name, dynamic))

    entry_path = os.path.join(prefix, ENTRY)
    check(os.path.isfile(entry_path), "no desktop entry at %s" % entry_path)
    if shutil.which("desktop-file-validate"):
        result = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
        check(result.returncode == 0 and not result.stdout.strip(),
              "desktop-file-validate: %s" % (result.stdout + result.stderr).strip())
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry_path)
    entry = dict(parser.items("Desktop Entry"))
    check(entry.get("Type") == "Application", "the entry's Type is %r" % entry.get("Type"))

    icons = []
    theme = os.path.join(prefix, "share", "icons", "hicolor")
    for size in sorted(os.listdir(theme)) if os.path.isdir(theme) else []:
        path = os.path.join(theme, size, "apps", entry.get("Icon", "") + ".png")
        if os.path.isfile(path):
            with Image.open(path) as image:
                check("%dx%d" % image.size == size, "%s is %dx%d" % ((path,) + image.size))
            icons.append(path)
    check(icons, "no icon %r under %s" % (entry.get("Icon"), theme))
    return entry


def check_pkgsetup(x, prefix):
    target = os.path.join(x.home, "pkgsetup-target")
    os.makedirs(target)
    result = subprocess.run([os.path.join(prefix, "bin", "pkgsetup")], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=60, cwd=x.home,
                            env={**x.env, "PKGSETUP_TARGET_DIR": target})
    check(result.stdout.startswith("Quarvane Helmora Demo 2.0 Installation"), "pkgsetup said %r" % result.stdout[:200])
    beside = os.path.join(os.path.realpath(prefix), "bin", "hlmra2d.dat")
    check(beside in result.stderr, "pkgsetup did not look for its package at %s: %s" % (beside, result.stderr))


def run_from_entry(x, prefix, entry, res_dir, out_dir):
    argv = shlex.split(entry["Exec"])
    check(not any(a.startswith("%") for a in argv), "the entry's Exec has field codes: %s" % entry["Exec"])
    path = os.path.join(prefix, "bin") + os.pathsep + x.env.get("PATH", "")
    program = shutil.which(argv[0], path=path)
    check(program == os.path.join(prefix, "bin", "helmora"), "the entry's %r is %s on the PATH" % (argv[0], program))
    if "TryExec" in entry:
        check(shutil.which(entry["TryExec"], path=path) == program, "TryExec %r is not the program" % entry["TryExec"])

    app = x.start_program([program] + argv[1:], env={"PATH": path})
    window = wait_for("the installed program's main window", lambda: main_window(x), 120)
    wm_class = x.tool("xprop", "-id", window, "WM_CLASS")
    check('"%s"' % entry.get("StartupWMClass") in wm_class.split("=", 1)[-1],
          "StartupWMClass %r, the window's %s" % (entry.get("StartupWMClass"), wm_class.strip()))
    close_tips(x)
    wait_for("the main window named after the grid's window", lambda: window_name(x, window) == GRID_TITLE, 20)
    wait_for("the main window maximised", lambda: maximised(x, window), 10)
    x.tool("xdotool", "sleep", "1")
    check_toolbars(x, os.path.join(out_dir, "installed-helmora.png"), res_dir)

    end_run(x, app, window, close=("alt+h", "x"))  # Helmora > Exit


def main(cmake, build, res_dir, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    install_command, remove_command = readme_commands(os.path.join(os.path.dirname(res_dir), "README.md"))
    # The folder the README's commands run in: its `build` is this build.
    folder = tempfile.mkdtemp(prefix="helmora-installed-")
    try:
        os.symlink(os.path.realpath(build), os.path.join(folder, "build"))
        with XSession() as x:
            prefix, written = install(x, install_command, folder, cmake)
            entry = check_tree(prefix, build)
            check_pkgsetup(x, prefix)
            os.chdir(x.home)
            run_from_entry(x, prefix, entry, res_dir, out_dir)
            os.chdir("/")
            remove(x, remove_command, folder, cmake, prefix, written)
    finally:
        os.chdir("/")
        shutil.rmtree(folder, ignore_errors=True)
    print("installed tree: the README's command put the programs, desktop entry and icon in place; the "
          "entry's command started the program and Exit ended it; the README's removal left none of them; "
          "screenshot in", out_dir)


if __name__ == "__main__":
    run_test(main, *sys.argv[1:5])
