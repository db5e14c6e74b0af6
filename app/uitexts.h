// The texts of the main window's screens in the UI language. `T` is made from a language code:
// exactly "ko" gives Korean, exactly "ja" Japanese, any other code English. It has no state beyond
// the code; every text is a pure function of the code and the text's arguments.
#pragma once

#include <QString>

namespace quillara {

class T {
public:
    enum class Set { ko, ja, en };

    explicit T(QString uiLang);

    const QString& lang() const { return m_lang; }
    Set set() const { return m_set; }

    // The name of the language `code` in the UI language (a code outside the table counts as
    // "ko"), and that of the UI language itself.
    QString langName(const QString& code) const;
    QString mine() const;

    // Header and application.
    QString title() const;
    QString licenses() const;
    QString me() const;
    QString them() const;
    QString swap() const;
    QString modelReady() const;
    QString modelMissing() const;
    QString axMissing() const;
    // Language menu: the search field's hint, the line shown when nothing matches, and the
    // tooltip of a weak language's "⚠".
    QString langSearch() const;
    QString langNoMatch() const;
    QString weakTip() const;

    // Translation panel.
    QString typeTitle() const;
    QString translate() const;
    QString weakNote() const;
    QString listen() const;
    QString copy() const;
    // The Listen button's tooltip while it reads aloud (a tap stops it).
    QString stopListening() const;
    QString copied() const;
    QString noVoice() const;
    QString translateFailed() const;
    // A value that could not be stored (the settings folder is read-only or full): the names
    // ("names"), a shortcut ("hotkey…") or another preference; it holds until the program ends.
    QString notStored(const QString& key) const;
    QString typeHint(const QString& partner) const;

    // Shortcut rows.
    QString jTitle() const;
    QString kTitle() const;
    QString screenTitle() const;
    QString keysChange() const;
    QString cancel() const;
    QString keysPress() const;
    QString keysRule() const;
    QString keysReset() const;
    // The shortcuts' route where no program may take a key (Wayland): the desktop's own keyboard
    // settings run `quillara --shortcut N`. `desktop` is XDG_CURRENT_DESKTOP's first name ("GNOME",
    // "KDE", "sway", ...), which chooses the steps shown; `key1`/`key2` are the suggested keys.
    QString routeCommandTitle() const;
    QString routeCommand(const QString& desktop, const QString& key1, const QString& key2) const;
    // The desktop's global shortcuts portal holds the keys: where to change them.
    QString routePortal() const;
    // Shortcut 2 without a readable selection (no data control, e.g. GNOME): it reads the clipboard.
    QString routeClipboardOnly() const;
    QString jBody(const QString& partner) const;
    QString kBody(const QString& key2) const;
    QString screenBody() const;

    // Accessibility panel and ready dialog.
    QString axTitle() const;
    QString axNeed() const;
    QString axAllow() const;
    // The same panel in a session without X11 (a Wayland session without XWayland's display).
    QString axX11Title() const;
    QString axX11Need() const;
    QString doneTitle() const;
    QString doneAx() const;
    QString start() const;
    QString doneMac(const QString& key1, const QString& key2) const;

    // Model card. `size` is the size text ("1.8GB"), `percent` the whole percentage.
    QString needModelTitle() const;
    QString resume() const;
    QString failedTitle() const;
    QString failed() const;
    QString downloadingBody() const;
    QString verifying() const;
    QString getModel(const QString& size) const;
    QString needModel(const QString& size) const;
    QString downloading(int percent) const;
    // What ended a failed download, in the card's body (the connection case is `failed`).
    QString failedRefused(int status) const;  // the server answered with an error status
    QString failedSpace(const QString& size) const;
    QString failedDisk() const;
    QString failedVerify() const;
    QString failedBusy() const;
    QString retry() const;
    // A file of the right size in the model's place that no download verified.
    QString unverifiedTitle() const;
    QString unverifiedBody() const;
    QString checkFile() const;
    // A model file the user already has: the card's button, and why a chosen file was refused
    // (`problem` is the file check's own words).
    QString useFile() const;
    QString useFileTitle() const;
    QString fileRejected(const QString& problem) const;

    // Names card.
    QString namesTitle() const;
    QString namesBody() const;
    QString namesAdd() const;
    QString namesName() const;
    QString namesOther() const;
    QString namesOtherHelp() const;
    QString namesNeedOther() const;
    QString namesRemove() const;
    QString namesSave() const;

    // History view.
    QString historyTitle() const;
    QString historyBack() const;
    QString historySearch() const;
    QString keepHistory() const;
    QString keepHistoryNote() const;
    QString historyEmpty() const;
    QString historyNoMatch() const;
    QString historyOff() const;
    QString historyUnavailable() const;
    QString historyCopySource() const;
    QString historyCopyTranslation() const;
    QString historyPutBack() const;
    QString historyStar() const;
    QString historyUnstar() const;
    QString historyDelete() const;
    QString historyExport() const;
    QString historyExported() const;
    QString historyExportFailed() const;
    QString historyClear() const;
    QString historyClearAsk() const;
    QString historyClearYes() const;
    QString historyOffAsk() const;
    QString historyOffDelete() const;
    QString historyOffKeep() const;
    QString historyToday() const;
    QString historyYesterday() const;

    // Translation speed setting (CPU threads of the model).
    QString threadsTitle() const;
    QString threadsAutomatic(int count) const;

private:
    QString pick(const char* ko, const char* ja, const char* en) const;

    QString m_lang;
    Set m_set;
};

}  // namespace quillara
