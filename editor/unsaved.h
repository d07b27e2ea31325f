// editor/unsaved.h -- unsaved work: the question before the editor ends, and the recovery
// level written when the host ends it.
//
// With worldChanged set, Quit and the window's close button first ask "Save changes to
// NAME?" (NAME the level last loaded or saved; "the new world" before a new world is
// saved, whose Save is Save's dialog) with Save, Discard and Cancel. When the
// host ends the editor (Ctrl+C, SIGTERM, SIGHUP, or the window's display went away) nobody
// can answer: the world goes to a recovery level beside the loaded one, which the Load
// dialog lists. The headless machine's tick limit ends the editor at once, asking nothing
// and writing nothing.
#pragma once
#include <string>

// After the main loop ended (Quit, or a close request): whether the editor ends now.
// Without unsaved changes, or when the host or the tick limit ends it, at once. Otherwise
// the box: Save saves to worldFileName as "Save " does and ends, unless the level could not
// be written (its message shows and the editor goes on); Discard ends; Cancel, or a close
// request that ends the box, goes back to the editor. A window's close request is taken
// back while the box asks.
bool ReadyToQuit();

// Before the world is put away for another (a new world, a loaded one): true when it may go, that is
// without unsaved changes, or after the box's Save (which saved it) or Discard; false
// after Cancel or a failed save.
bool MayPutWorldAway();

// The name of the recovery level for a level name: the name's base cut to its last seven
// characters behind a "~" (more "~" in front while that gives the level's own name), and
// ".LEV", so it is a name the Load dialog lists: "VEKTRO01.LEV" gives "~EKTRO01.LEV".
std::string RecoveryNameFor(const std::string& levelName);

// When the host ended the editor with unsaved changes: writes the world's level file as
// the recovery level (with objects, their data file beside it, named after it and on its
// third line: "~EKTRO05.DAT") and returns the console line that says where (or that it failed);
// "" when there was nothing to write. The recovery level is never written through a
// link, nor over anything but a regular file that may be written: where its name cannot
// take it (a link, a directory, a read-only file, a FIFO) the next name is tried
// (RecoveryNameFor of the first), then both names in the player's own directory. When none
// can be written, the line says so and failed (if given) is set: the editor then ends with
// exit code 1.
std::string SaveRecoveryLevel(bool* failed = nullptr);
