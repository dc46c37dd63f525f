# "Shred with Vantor" in Nautilus's context menu, through the nautilus-python extension loader
# (Debian package python3-nautilus). Without that loader, the script in
# /usr/share/vantor/nautilus does the same from the Scripts menu.
# The item only opens the window with the selection; nothing is erased until the user presses
# Erase there.
import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GLib, GObject, Nautilus


class VantorShredMenu(GObject.GObject, Nautilus.MenuProvider):
    # Nautilus 43 and later pass only the files; older ones pass the window first.
    def get_file_items(self, *args):
        paths = [item.get_location().get_path() for item in args[-1]]
        # Files on remote locations have no local path, and the window takes only local ones.
        if not paths or None in paths:
            return []
        entry = Nautilus.MenuItem(name="VantorShredMenu::Shred", label="Shred with Vantor",
                                  tip="Open Vantor with the selected files and folders",
                                  icon="vantor")
        entry.connect("activate", self._open, paths)
        return [entry]

    def _open(self, _entry, paths):
        # Without DO_NOT_REAP_CHILD, GLib reaps the program itself: no zombie in Nautilus.
        GLib.spawn_async(["vantor", *paths], flags=GLib.SpawnFlags.SEARCH_PATH)
