// A development switch that puts the program into a given state after start, so every screen can
// be looked at (tools/screenshots.sh) without a download or a real model:
//
//   QUILLARA_DEBUG_STATE="model=downloading:0.45;input=안녕;translate;picker=mine"
//
// Items, applied in order, separated by ";":
//   model=absent|checking|verifying|ready|downloading:P|failed:P[:KIND[:STATUS]]   shown model state
//                     (P from 0 to 1; KIND what ended the download: refused, connection, space,
//                     disk, verification or busy; STATUS the server's answer when refused)
//   download          presses the model card's download button (a real download from
//                     $QUILLARA_MODEL_URL)
//   usefile=PATH|dialog   presses "Use a model file on this computer…" and chooses PATH, or
//                     leaves the file dialog open
//   input=TEXT        types TEXT into the input field
//   listen            presses Listen (reads the output aloud, where a voice exists)
//   translate         presses Translate (a real translation through the bridge and the engine)
//   output=TEXT       shows TEXT as the translation output (no engine involved)
//   names=A|B=C       adds names (B with the other spelling C)
//   adddialog=A|B     opens the add-name dialog with its fields filled
//   picker=mine|partner   opens a language picker
//   filter=TEXT       types TEXT into the open language menu's search field
//   weaktip           shows the tooltip of the first weak language in the open language menu
//   scroll=N          scrolls the home column to N pixels, "bottom", or "names" (the names card)
//   page=licences|support   opens the licence page or the support screen
//   support=send      presses Send on the support screen
//   record=1|2        presses Change on a shortcut row (with agent=stand-in the recording stays on)
//   celebrate         the model goes from verifying to ready, as after a download
//   agent=stand-in    (read at start) a stand-in desktop agent that knows the default shortcuts and
//                     keeps a recording running until it is cancelled
//
// QUILLARA_DEBUG_SHOT=FILE.png then saves a picture of the window (with any popup or dialog) once
// the state has settled, and quits.
#pragma once

#include <QString>

#include <memory>

namespace quillara {

class MainWindow;
class AppState;
class PlatformAgent;

// The stand-in agent when $QUILLARA_DEBUG_STATE asks for it, else nothing.
std::unique_ptr<PlatformAgent> debugAgent();

// Applies $QUILLARA_DEBUG_STATE (when set) and arranges $QUILLARA_DEBUG_SHOT.
void applyDebugState(MainWindow& window, AppState& state);

}  // namespace quillara
