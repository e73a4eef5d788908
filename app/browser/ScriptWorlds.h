#pragma once

#include <QWebEngineScript>

namespace lorvik {

// The script worlds of the program's own features, one each: the newspaper's scripts (the main world)
// never see their names, and no feature can replace what another one calls. A new feature that runs
// scripts in a page takes a new row here, never another's world.
enum class ScriptWorld : quint32 {
    Reader = QWebEngineScript::UserWorld + 1,   // the reader view's article finder and its page
    Simplify = QWebEngineScript::UserWorld + 2, // "转为简体": the text nodes held between two steps
    Hiding = QWebEngineScript::UserWorld + 3,   // the ad filter's hiding style sheet
};

} // namespace lorvik
