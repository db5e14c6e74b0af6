/*
 * Supplies the words the window shows, in Korean, Japanese or English, for one UI language code
 * given at construction. The constructor reduces that code to one of three text sets, and the
 * functions below read the set to choose their wording. Fixed sentences go through pick();
 * sentences that carry a language name, a key or a size are either filled in with arg() or joined
 * piece by piece, because word order differs between the languages. Language names come from the
 * language table through langName(). Nothing here changes the code or the set later, so each call
 * simply builds a fresh QString.
 */
#include "app/uitexts.h"

#include "app/languages.h"
#include "app/qtext.h"

namespace quillara {

namespace {

// Maps a UI language code to the set of texts that serves it. The comparison is exact and
// case-sensitive, so "ko" gives Korean while "ko-KR" or "KO" falls through to English, as does any
// other language, such as "de".
T::Set setFor(const QString& code) {
    if (code == QLatin1String("ko")) return T::Set::ko;
    if (code == QLatin1String("ja")) return T::Set::ja;
    return T::Set::en;
}

}  // namespace

// The set is computed from m_lang, not from uiLang, because uiLang has been moved from by then.
// Members are initialised in declaration order, so m_lang has to stay declared before m_set in the
// class; otherwise setFor() would read a string that is not yet constructed.
T::T(QString uiLang) : m_lang(std::move(uiLang)), m_set(setFor(m_lang)) {}

// Takes the texts in the fixed order Korean, Japanese, English. All three are plain char pointers,
// so two swapped arguments compile without complaint and show the wrong language. The literals are
// decoded as UTF-8, which the bytes in the program must therefore be.
QString T::pick(const char* ko, const char* ja, const char* en) const {
    switch (m_set) {
        case Set::ko:
            return QString::fromUtf8(ko);
        case Set::ja:
            return QString::fromUtf8(ja);
        case Set::en:
            break;
    }
    // English is returned after the switch rather than inside it, so each path ends in a return.
    // With no default label, a compiler that checks enum switches can point here when a new set is
    // added.
    return QString::fromUtf8(en);
}

// Gives the name of the language `code`, written in the language of the current text set. Two
// languages are involved: `code` chooses the row, m_set chooses the column. With Korean texts,
// code "ja" yields the koreanName of the Japanese row.
QString T::langName(const QString& code) const {
    const Lang* row = langByCode(u16view(code));
    // A code the table does not know is shown as Korean instead of failing. The second result is
    // used without a check, so the language table has to keep its "ko" row.
    if (!row) row = langByCode(u"ko");
    switch (m_set) {
        case Set::ko:
            return toQString(row->koreanName);
        case Set::ja:
            return toQString(row->japaneseName);
        case Set::en:
            break;
    }
    return toQString(row->englishName);
}

// Uses m_lang and not the text set, so the two can differ: with UI code "de" the sentences are
// English, yet this names German, provided the table has a row for it. If it has none, langName()
// falls back to Korean here too.
QString T::mine() const {
    return langName(m_lang);
}

// Header and application.

QString T::title() const {
    // The name is the same in each language, so it bypasses pick(). Other texts, such as axNeed()
    // and routePortal(), spell it out inside their own sentences, and routeCommand() holds the
    // lower-case command; changing it here does not change those.
    return QStringLiteral("Quillara");
}
QString T::licenses() const {
    return pick("라이선스", "ライセンス", "Licenses");
}
QString T::me() const {
    return pick("나", "自分", "Me");
}
QString T::them() const {
    return pick("상대", "相手", "Them");
}
QString T::swap() const {
    return pick("맞바꾸기", "入れ替え", "Swap");
}
QString T::modelReady() const {
    return pick("준비됨. 인터넷 없이 이 기기에서 번역해요",
                "準備完了。インターネットなしでこの端末で翻訳します",
                "Ready. Translates on this device, no internet needed");
}
QString T::modelMissing() const {
    return pick("번역 모델을 받아야 쓸 수 있어요", "翻訳モデルをダウンロードすると使えます",
                "Download the translation model to start");
}
QString T::axMissing() const {
    return pick("손쉬운 사용 허용이 필요해요", "アクセシビリティの許可が必要です",
                "Accessibility access needed");
}

QString T::langSearch() const {
    return pick("언어 찾기", "言語を検索", "Search languages");
}
QString T::langNoMatch() const {
    return pick("맞는 언어가 없어요", "一致する言語がありません", "No language matches");
}
// The longer wording of the warning; weakNote() gives the short one. Both make the same promise
// about quality, so a change of meaning in one belongs in the other as well.
QString T::weakTip() const {
    return pick("⚠ 번역 모델이 잘 모르는 언어예요. 번역이 부정확할 수 있어요.",
                "⚠ 翻訳モデルが苦手な言語です。翻訳が不正確な場合があります。",
                "⚠ The translation model knows this language less well; translations may be inaccurate.");
}

// Translation panel.

QString T::typeTitle() const {
    return pick("직접 입력", "直接入力", "Type to translate");
}
QString T::translate() const {
    return pick("번역", "翻訳", "Translate");
}
QString T::weakNote() const {
    return pick("⚠ 이 언어는 번역이 부정확할 수 있어요.", "⚠ この言語は翻訳が不正確な場合があります。",
                "⚠ Translations in this language may be inaccurate.");
}
QString T::listen() const {
    return pick("읽어 주기", "読み上げ", "Listen");
}
QString T::copy() const {
    return pick("복사", "コピー", "Copy");
}
QString T::stopListening() const {
    return pick("읽기 멈추기", "読み上げを停止", "Stop reading aloud");
}
QString T::copied() const {
    return pick("복사했어요", "コピーしました", "Copied");
}
QString T::noVoice() const {
    return pick("이 말을 읽어 줄 음성이 기기에 없어요", "この言語の音声が端末にありません",
                "No voice for this language on your device");
}
QString T::translateFailed() const {
    return pick("번역하지 못했어요. 잠시 뒤 다시 해 주세요.",
                "翻訳できませんでした。しばらくしてからもう一度お試しください。",
                "Couldn't translate. Please try again in a moment.");
}
// Chooses the failure text by the setting's key: exactly "names" gets the names text, anything
// that begins with "hotkey" the shortcut text, and the rest the general one. The texts differ
// because the loss differs: after a restart unsaved names are gone, while a shortcut or setting
// returns to its former value.
QString T::notStored(const QString& key) const {
    if (key == QLatin1String("names"))
        return pick("이름을 저장하지 못했어요. 프로그램을 다시 열면 사라져요.",
                    "名前を保存できませんでした。次に起動すると消えます。",
                    "Couldn't save the names. They will be gone after a restart.");
    // A prefix test, so that numbered or suffixed keys share one text: "hotkey1" and "hotkey2"
    // both match. A new key starting with these letters would get the shortcut wording too.
    if (key.startsWith(QLatin1String("hotkey")))
        return pick("단축키를 저장하지 못했어요. 프로그램을 다시 열면 전의 키로 돌아가요.",
                    "ショートカットを保存できませんでした。次に起動すると元のキーに戻ります。",
                    "Couldn't save the shortcut. It goes back to the old one after a restart.");
    return pick("설정을 저장하지 못했어요. 프로그램을 다시 열면 전의 설정으로 돌아가요.",
                "設定を保存できませんでした。次に起動すると元の設定に戻ります。",
                "Couldn't save the setting. It goes back to the old one after a restart.");
}
// Joined from pieces because the two names sit at different places in each language. With UI code
// "en" and partner "ja", mine() gives English and langName() Japanese, so the result reads "Type
// in English to get Japanese".
QString T::typeHint(const QString& partner) const {
    const QString my = mine(), other = langName(partner);
    switch (m_set) {
        case Set::ko:
            return my + QString::fromUtf8("로 쓰면 ") + other + QString::fromUtf8("로 번역해요");
        case Set::ja:
            return my + QString::fromUtf8("で書くと") + other + QString::fromUtf8("に翻訳します");
        case Set::en:
            break;
    }
    return QStringLiteral("Type in ") + my + QStringLiteral(" to get ") + other;
}

// Shortcut rows.

QString T::jTitle() const {
    return pick("입력창의 글을 그 자리에서 번역", "入力欄の文をその場で翻訳",
                "Translate what you typed, in place");
}
QString T::kTitle() const {
    return pick("받은 글 번역 보기", "受け取った文の翻訳を見る", "See what a message says");
}
QString T::screenTitle() const {
    return pick("화면의 글 번역", "画面の文字を翻訳", "Translate text on the screen");
}
QString T::keysChange() const {
    return pick("바꾸기", "変更", "Change");
}
QString T::cancel() const {
    return pick("그만", "キャンセル", "Cancel");
}
QString T::keysPress() const {
    return pick("새 단축키를 누르세요", "新しいキーを押してください", "Press a new shortcut");
}
// Only describes the rule for accepted keys; nothing here enforces it. If the check on pressed
// keys changes, these three sentences and their examples have to be changed by hand.
QString T::keysRule() const {
    return pick(
        "Ctrl+J 나 Alt+J 처럼 Ctrl · Alt 중 하나와 함께 누르세요. Ctrl+C · Ctrl+V 처럼 늘 쓰는 키는 안 돼요. "
        "Esc 를 누르면 그만둬요.",
        "Ctrl+J や Alt+J のように Ctrl・Alt のどちらかと一緒に押してください。Ctrl+C・Ctrl+V "
        "などは使えません。"
        "Escでキャンセルします。",
        "Hold Ctrl or Alt with a key, like Ctrl+J or Alt+J. Everyday keys such as Ctrl+C and Ctrl+V can’t "
        "be used. Press Esc to cancel.");
}
QString T::keysReset() const {
    return pick("기본 단축키로 되돌리기", "デフォルトに戻す", "Restore default shortcuts");
}
QString T::routeCommandTitle() const {
    return pick("이 데스크톱에서는 단축키를 데스크톱 설정에서 정해요",
                "このデスクトップではショートカットをデスクトップの設定で決めます",
                "On this desktop, your desktop's settings own the shortcut keys");
}
// Builds the help for desktops where the user binds the commands by hand: two lines pairing each
// key with its command, then one instruction suited to `desktop`. The name is matched exactly and
// with case, so "GNOME" gets its own steps while "gnome" or an unknown desktop gets the general
// sentence.
QString T::routeCommand(const QString& desktop, const QString& key1, const QString& key2) const {
    // Both keys are filled in by one arg(key1, key2) call, which replaces the markers in a single
    // pass, so a marker-like sequence inside key1 is not replaced again by key2. The template ends
    // in a newline, which puts the steps on a line of their own. With "Ctrl+J" the first line
    // reads "Ctrl+J → quillara --shortcut 1".
    const QString commands = pick("%1 → quillara --shortcut 1\n%2 → quillara --shortcut 2\n",
                                  "%1 → quillara --shortcut 1\n%2 → quillara --shortcut 2\n",
                                  "%1 → quillara --shortcut 1\n%2 → quillara --shortcut 2\n")
                                 .arg(key1, key2);
    QString steps;
    // Only the sway text holds a %1, so only that branch calls arg(). Its key is a copy of key1
    // with spaces removed and letters lowered, since it stands inside a config line: "Ctrl + J"
    // becomes "ctrl+j". The copy is needed because remove() edits the string in place and key1 is
    // const. The sample line covers the first shortcut; the second is seen in the command lines
    // above it.
    if (desktop == QLatin1String("GNOME"))
        steps =
            pick("설정 › 키보드 › 키보드 단축키 › 사용자 지정 단축키에서 명령마다 하나씩 추가하세요.",
                 "設定 › キーボード › キーボードショートカット › "
                 "カスタムショートカットで、コマンドごとに追加してください。",
                 "Add one for each command in Settings › Keyboard › Keyboard Shortcuts › Custom Shortcuts.");
    else if (desktop == QLatin1String("KDE"))
        steps =
            pick("시스템 설정 › 단축키 › 새로 추가 › 명령 또는 스크립트에서 명령마다 하나씩 추가하세요.",
                 "システム設定 › ショートカット › 新規追加 › "
                 "コマンドまたはスクリプトで、コマンドごとに追加してください。",
                 "Add one for each command in System Settings › Shortcuts › Add New › Command or Script.");
    else if (desktop == QLatin1String("sway"))
        steps =
            pick("sway 설정 파일에 bindsym %1 exec quillara --shortcut 1 처럼 한 줄씩 넣고 다시 읽으세요.",
                 "sway の設定ファイルに bindsym %1 exec quillara --shortcut 1 "
                 "のように1行ずつ書いて再読み込みしてください。",
                 "Add lines such as bindsym %1 exec quillara --shortcut 1 to your sway config, then reload "
                 "it.")
                .arg(QString(key1).remove(QLatin1Char(' ')).toLower());
    else
        steps = pick("데스크톱의 키보드 설정에서 명령마다 단축키를 하나씩 정하세요.",
                     "デスクトップのキーボード設定で、コマンドごとにショートカットを割り当ててください。",
                     "In your desktop's keyboard settings, give each command a shortcut.");
    return commands + steps;
}
// Neighbouring literals are glued together with nothing between them, so the space at the end of a
// piece is part of the sentence. Dropping the one after "find " would run it into the next word.
// The commas separate the languages.
QString T::routePortal() const {
    return pick(
        "두 단축키는 데스크톱의 전역 단축키 설정에 등록돼 있어요. 키를 바꾸려면 데스크톱 설정의 단축키 "
        "항목에서 "
        "「Quillara」를 찾으세요.",
        "2つのショートカットはデスクトップのグローバルショートカットに登録されています。キーを変えるには、デ"
        "スクトップの"
        "設定のショートカットで「Quillara」を探してください。",
        "Both shortcuts are registered with your desktop's global shortcuts. To change the keys, find "
        "Quillara "
        "in the shortcuts section of your desktop's settings.");
}
// Tells the user to copy first because the second shortcut then works on the clipboard and not on
// the selection. kBody() describes selecting text instead, so the two texts contradict each other
// if shown for the same desktop.
QString T::routeClipboardOnly() const {
    return pick(
        "이 데스크톱에서는 선택한 글을 바로 읽을 수 없어서, 두 번째 단축키는 클립보드의 글을 번역해요. 먼저 "
        "복사하세요.",
        "このデスクトップでは選択した文字を直接読めないため、2つ目のショートカットはクリップボードの文字を翻"
        "訳します。先にコピーしてください。",
        "This desktop doesn't let apps read the selected text, so the second shortcut translates the "
        "clipboard. Copy first.");
}
// States both directions of the in-place translation: text in the UI language goes to the partner
// language, and any other text comes back to the UI language, which is why `my` occurs twice. The
// 1.5 seconds and Ctrl+Z are plain words in each version, so changing the real delay or undo key
// means editing all three.
QString T::jBody(const QString& partner) const {
    const QString my = mine(), other = langName(partner);
    switch (m_set) {
        case Set::ko:
            return my + QString::fromUtf8("로 쓰면 ") + other + QString::fromUtf8("로, 다른 말은 ") + my +
                   QString::fromUtf8(
                       "로 바뀌어요. 쓰다가 1.5초 멈추면 「번역하기」 단추도 떠요. 보내기 전에 확인하고, ") +
                   QStringLiteral("Ctrl+Z") + QString::fromUtf8(" 를 누르면 원문으로 돌아가요.");
        case Set::ja:
            return my + QString::fromUtf8("で書くと") + other + QString::fromUtf8("に、ほかの言語は") + my +
                   QString::fromUtf8(
                       "に変わります。書く手を1."
                       "5秒止めると「翻訳する」ボタンも出ます。送る前に確認してください。") +
                   QStringLiteral("Ctrl+Z") + QString::fromUtf8("で元に戻ります。");
        case Set::en:
            break;
    }
    return QStringLiteral("Text in ") + my + QStringLiteral(" becomes ") + other +
           QStringLiteral("; anything else becomes ") + my +
           QStringLiteral(
               ". Pause typing for 1.5 seconds to get a Translate button. Check before sending. ") +
           QStringLiteral("Ctrl+Z") + QStringLiteral(" brings back the original.");
}
// `key2` is inserted exactly as given, so the caller passes it in the form the user should read.
// The Korean and Japanese pieces keep a space on both sides of it; the English one puts the full
// stop right behind it.
QString T::kBody(const QString& key2) const {
    switch (m_set) {
        case Set::ko:
            return QString::fromUtf8("글자 위에 마우스를 올리면 「번역 보기」 단추가 떠요. 글을 골라 ") +
                   key2 + QString::fromUtf8(" 를 눌러도 돼요.");
        case Set::ja:
            return QString::fromUtf8("文字にマウスを乗せると「翻訳を見る」ボタンが出ます。文を選んで ") +
                   key2 + QString::fromUtf8(" でも翻訳できます。");
        case Set::en:
            break;
    }
    return QStringLiteral("Hover over text to get a Translate button, or select text and press ") + key2 +
           QStringLiteral(".");
}

QString T::screenBody() const {
    return pick(
        "그림이나 게임, 영상 속 글자처럼 고를 수 없는 글도 돼요. 단축키를 누르고 글이 있는 곳을 "
        "마우스로 끌어 둘러싸세요. Esc 를 누르면 그만둬요.",
        "画像やゲーム、動画の文字など選べない文も翻訳できます。キーを押して、文字のある所を"
        "マウスでドラッグして囲んでください。Escでキャンセルします。",
        "Also for text you can’t select, in pictures, games and videos: press the shortcut and drag "
        "around the text. Press Esc to cancel.");
}

// Accessibility panel and ready dialog.

QString T::axTitle() const {
    return pick("한 단계 남았어요: 손쉬운 사용 허용", "あと一歩：アクセシビリティの許可",
                "One more step: allow Accessibility");
}
QString T::axNeed() const {
    return pick(
        "단축키로 다른 앱의 글을 바꾸려면 「손쉬운 사용」 허용이 필요해요. 설정에서 「Quillara」을 켠 뒤 이 "
        "창으로 "
        "돌아오세요.",
        "ショートカットで他のアプリの文字を置き換えるには「アクセシビリティ」の許可が必要です。設定で「Quilla"
        "ra」を"
        "オンにしてから戻ってください。",
        "To replace text in other apps, allow Accessibility access. Turn on Quillara in Settings, then come "
        "back here.");
}
QString T::axAllow() const {
    return pick("손쉬운 사용 허용하기", "アクセシビリティを許可", "Allow Accessibility");
}
QString T::axX11Title() const {
    return pick("전역 단축키는 X11 세션에서 동작해요", "グローバルショートカットにはX11セッションが必要です",
                "Global shortcuts need an X11 session");
}
// Explains what is lost and what is not: without an X11 display the shortcuts and buttons cannot
// reach other apps, but translating in this window goes on. The last sentence matters, since the
// user might otherwise think the program unusable.
QString T::axX11Need() const {
    return pick(
        "지금 세션에는 X11 디스플레이가 없어서 다른 앱에서 단축키와 번역 버튼을 쓸 수 없어요. X11(Xorg) "
        "세션으로 "
        "로그인하면 사용할 수 있어요. 이 창에서 번역하는 건 그대로 할 수 있어요.",
        "このセッションにはX11ディスプレイがないため、他のアプリでショートカットや翻訳ボタンを使えません。"
        "X11（Xorg）セッションでログインすると使えます。このウィンドウでの翻訳はそのまま使えます。",
        "This session has no X11 display, so the shortcuts and translate buttons can't reach other apps. "
        "Sign in to an X11 (Xorg) session to use them. Translating in this window works as usual.");
}
QString T::doneTitle() const {
    return pick("이제 사용할 수 있어요!", "使えるようになりました！", "You’re all set!");
}
QString T::doneAx() const {
    return pick("마지막으로 「손쉬운 사용」을 허용하면 단축키로 다른 앱의 글을 번역할 수 있어요.",
                "最後に「アクセシビリティ」を許可すると、ショートカットで他のアプリの文を翻訳できます。",
                "Last step: allow Accessibility so shortcuts can translate text in other apps.");
}
QString T::start() const {
    return pick("시작하기", "始める", "Get started");
}
// Names both keys in one sentence, key1 for the user's own text and key2 for received text. The
// parameters have the same type, so passing them the wrong way round compiles and teaches the user
// the opposite shortcuts.
QString T::doneMac(const QString& key1, const QString& key2) const {
    switch (m_set) {
        case Set::ko:
            return QString::fromUtf8("쓴 글은 ") + key1 +
                   QString::fromUtf8(" 로 바로 바꾸고, 받은 글은 마우스를 올리거나 골라서 ") + key2 +
                   QString::fromUtf8(" 를 누르면 번역돼요.");
        case Set::ja:
            return QString::fromUtf8("書いた文は ") + key1 +
                   QString::fromUtf8(" でその場で置き換え、受け取った文はマウスを乗せるか、選んで ") + key2 +
                   QString::fromUtf8(" を押すと翻訳されます。");
        case Set::en:
            break;
    }
    return QStringLiteral("Press ") + key1 +
           QStringLiteral(" to translate what you typed. Hover over a message, or select it and press ") +
           key2 + QStringLiteral(", to see what it says.");
}

// Model card.

QString T::needModelTitle() const {
    return pick("먼저 번역 모델을 받아 주세요", "まず翻訳モデルをダウンロードしてください",
                "First, download the translation model");
}
QString T::resume() const {
    return pick("이어서 받기", "続きからダウンロード", "Resume download");
}
QString T::failedTitle() const {
    return pick("받기에 실패했어요", "ダウンロードに失敗しました", "Download failed");
}
// Promises that the download continues from the part already received, as do failedSpace() and
// downloadingBody(). These sentences hold only while the download keeps its partial data after a
// failure or a closed app.
QString T::failed() const {
    return pick("인터넷 연결을 확인하고 다시 눌러 주세요. 받은 데까지는 이어서 받아요.",
                "インターネット接続を確認して、もう一度押してください。続きから再開します。",
                "Check your internet connection and try again. It resumes where it stopped.");
}
// The number goes in as it is, to help tell one refusal from another: status 503 gives "The server
// refused the download (503). Please try again later."
QString T::failedRefused(int status) const {
    return pick("서버가 받기를 거절했어요 (%1). 잠시 뒤 다시 해 주세요.",
                "サーバーがダウンロードを拒否しました（%1）。しばらくしてからもう一度お試しください。",
                "The server refused the download (%1). Please try again later.")
        .arg(status);
}
// `size` is text ready for display, unit included, and is the amount the user is told to free. It
// is not formatted or rounded here.
QString T::failedSpace(const QString& size) const {
    return pick("저장 공간이 모자라요. %1 이상 비운 뒤 다시 해 주세요. 받은 데까지는 이어서 받아요.",
                "空き容量が足りません。%1以上空けてから、もう一度お試しください。続きから再開します。",
                "There isn't enough disk space. Free up at least %1 and try again. It resumes where it "
                "stopped.")
        .arg(size);
}
QString T::failedDisk() const {
    return pick("파일을 저장하지 못했어요. 저장할 폴더를 확인하고 다시 해 주세요.",
                "ファイルを保存できませんでした。保存先のフォルダーを確認して、もう一度お試しください。",
                "The file couldn't be saved. Check the folder it goes to and try again.");
}
// Unlike failed() and failedSpace(), this does not speak of resuming: a file that did not pass its
// check is to be downloaded again, not continued.
QString T::failedVerify() const {
    return pick("받은 파일이 확인되지 않았어요. 다시 받아 주세요.",
                "ダウンロードしたファイルを確認できませんでした。もう一度ダウンロードしてください。",
                "The downloaded file didn't pass its check. Please download it again.");
}
QString T::failedBusy() const {
    return pick("다른 창에서 이미 받고 있어요. 끝나면 바로 쓸 수 있어요.",
                "ほかのウィンドウですでにダウンロード中です。終わるとすぐ使えます。",
                "It is already being downloaded in another window. You can start as soon as it finishes.");
}
QString T::unverifiedTitle() const {
    return pick("번역 모델 파일을 확인해 주세요", "翻訳モデルのファイルを確認してください",
                "Check the translation model file");
}
// For a model file that is present but has not been checked. It announces both outcomes
// beforehand, since a check that fails leads to a new download, which the user should expect
// before pressing the button named by checkFile().
QString T::unverifiedBody() const {
    return pick(
        "번역 모델 파일이 있지만 아직 확인하지 않았어요. 확인하면 바로 쓸 수 있어요. 맞는 파일이 아니면 새로 "
        "받아요.",
        "翻訳モデルのファイルはありますが、まだ確認していません。確認するとすぐ使えます。正しいファイルでなけ"
        "ればダウンロードし直します。",
        "A model file is here, but it was never checked. Check it to start; if it isn't the model, it is "
        "downloaded "
        "again.");
}
QString T::checkFile() const {
    return pick("파일 확인하기", "ファイルを確認", "Check the file");
}
// The Korean label says "download again", while the Japanese and English ones only say "try
// again". Using it for something other than a download would therefore mislead Korean users.
QString T::retry() const {
    return pick("다시 받기", "もう一度試す", "Retry");
}
QString T::useFile() const {
    return pick("이 컴퓨터의 모델 파일 쓰기…", "このパソコンのモデルファイルを使う…",
                "Use a model file on this computer…");
}
QString T::useFileTitle() const {
    return pick("번역 모델 파일 고르기", "翻訳モデルのファイルを選ぶ", "Choose the translation model file");
}
// Only the frame around `problem` is translated. The reason itself is inserted unchanged, so it
// appears in whatever language the caller supplies.
QString T::fileRejected(const QString& problem) const {
    return pick("이 파일은 쓸 수 없어요: %1", "このファイルは使えません: %1", "This file can't be used: %1")
        .arg(problem);
}
QString T::downloadingBody() const {
    return pick("다 받으면 바로 쓸 수 있어요. 앱을 닫아도 다음에 켜면 이어서 받아요.",
                "ダウンロードが終わるとすぐ使えます。アプリを閉じても、次に開くと続きから再開します。",
                "You can start as soon as it finishes. If you close the app, it picks up where it left off "
                "next time.");
}
QString T::verifying() const {
    return pick("거의 다 됐어요. 받은 파일을 확인하고 있어요…",
                "もうすぐです。ダウンロードしたファイルを確認しています…",
                "Almost there. Checking the download…");
}
// The brackets are part of each version: Japanese uses full-width ones, which is why its closing
// bracket goes through fromUtf8() while the others are plain ASCII. A size of "2 GB" gives
// "Download the model (2 GB)" in English.
QString T::getModel(const QString& size) const {
    switch (m_set) {
        case Set::ko:
            return QString::fromUtf8("번역 모델 받기 (") + size + QStringLiteral(")");
        case Set::ja:
            return QString::fromUtf8("翻訳モデルをダウンロード（") + size + QString::fromUtf8("）");
        case Set::en:
            break;
    }
    return QStringLiteral("Download the model (") + size + QStringLiteral(")");
}
QString T::needModel(const QString& size) const {
    switch (m_set) {
        case Set::ko:
            return QString::fromUtf8(
                       "번역은 인터넷 없이 이 기기 안에서 돌아가요. 그래서 처음 한 번 번역 모델(") +
                   size +
                   QString::fromUtf8(
                       ")을 받아야 해요. 다 받기 전에는 번역과 단축키를 쓸 수 없어요. Wi-Fi 를 권해요.");
        case Set::ja:
            return QString::fromUtf8(
                       "翻訳はインターネットなしでこの端末の中で動きます。そのため、最初に一度だけ翻訳モデル"
                       "（") +
                   size +
                   QString::fromUtf8(
                       "）のダウンロードが必要です。終わるまでは翻訳もショートカットも使えません。Wi-"
                       "Fi推奨。");
        case Set::en:
            break;
    }
    return QStringLiteral(
               "Translation runs on this device, with no internet. So you need to download the translation "
               "model (") +
           size +
           QStringLiteral(
               ") once. Translation and shortcuts work only after it finishes. Wi-Fi recommended.");
}
// The number is shown as passed, without clamping, so the caller keeps it within 0 to 100. 42
// gives "Downloading the translation model 42%".
QString T::downloading(int percent) const {
    const QString p = QString::number(percent);
    switch (m_set) {
        case Set::ko:
            return QString::fromUtf8("번역 모델 받는 중 ") + p + QStringLiteral("%");
        case Set::ja:
            return QString::fromUtf8("翻訳モデルをダウンロード中 ") + p + QStringLiteral("%");
        case Set::en:
            break;
    }
    return QStringLiteral("Downloading the translation model ") + p + QStringLiteral("%");
}

// Names card.

QString T::threadsTitle() const {
    return pick("번역에 쓸 CPU 스레드", "翻訳に使うCPUスレッド", "CPU threads for translation");
}
// `count` is the number of threads the automatic choice stands for, shown so the user can compare
// it with a fixed one: 8 gives "Automatic (8)".
QString T::threadsAutomatic(int count) const {
    return pick("자동 (%1)", "自動 (%1)", "Automatic (%1)").arg(count);
}
QString T::namesTitle() const {
    return pick("이름 사전", "名前辞書", "Names");
}
// The three versions are not translations of one another. Korean users are told to write the name
// in Hangul and get the Japanese spelling, Japanese users write kana and get the Korean one, and
// the English text covers both directions. namesName() and namesOther() follow the same split, so
// they have to be edited together.
QString T::namesBody() const {
    return pick(
        "닉네임처럼 사전에 없는 이름은 엉뚱하게 번역될 수 있어요. 한글로 적어 두면 일본어 표기는 앱이 "
        "만들어요.",
        "自分のニックネームなど辞書にない名前は誤訳されることがあります。かなで書けば韓国語の表記はアプリが作"
        "ります。",
        "Nicknames can get translated as words. Add them here in Korean or kana and the app fills in the "
        "other "
        "spelling. (Korean ⇄ Japanese only)");
}
QString T::namesAdd() const {
    return pick("이름 추가", "名前を追加", "Add name");
}
QString T::namesName() const {
    return pick("이름 (한글로, 예: 기기)", "名前（ひらがな・カタカナで 例: ももか）",
                "Name in Korean or kana (e.g. 기기)");
}
QString T::namesOther() const {
    return pick("일본어 표기 (모르면 비워 두세요)", "韓国語の表記（分からなければ空欄）",
                "Other spelling (leave empty if unsure)");
}
// The Korean version lists sample spellings of the kind added when the field is left empty, so it
// depends on how those spellings are made. The exception for kanji names is explained further by
// namesNeedOther().
QString T::namesOtherHelp() const {
    return pick("비워 두면 ぎぎ · ギギ · きき 처럼 흔한 표기를 다 넣어요. 한자 이름만 직접 적어 주세요.",
                "空欄なら自動で作ります。漢字の名前だけ読み方を入れてください。",
                "Left empty, common spellings are added for you. Only kanji names need it.");
}
QString T::namesNeedOther() const {
    return pick("한자 이름은 소리를 알 수 없어요 — 아래 칸에 다른 말 표기도 적어 주세요.",
                "漢字の名前は読み方が分かりません — 下の欄に表記も入れてください。",
                "The app can’t read kanji or Latin names. Fill in the other spelling too.");
}
QString T::namesRemove() const {
    return pick("지우기", "削除", "Remove");
}
QString T::namesSave() const {
    return pick("저장", "保存", "Save");
}

// History view.
QString T::historyTitle() const {
    return pick("번역 기록", "翻訳履歴", "History");
}
QString T::historyBack() const {
    return pick("돌아가기", "戻る", "Back");
}
QString T::historySearch() const {
    return pick("기록에서 찾기", "履歴を検索", "Search history");
}
QString T::keepHistory() const {
    return pick("기록 남기기", "履歴を残す", "Keep history");
}
QString T::keepHistoryNote() const {
    return pick("번역한 글은 이 기기에만 저장돼요.", "翻訳した文はこの端末にだけ保存されます。",
                "Translations are kept on this device only.");
}
// For a history with nothing in it yet. A search without results has its own text in
// historyNoMatch(), so that a user with stored entries is not told there are none.
QString T::historyEmpty() const {
    return pick("아직 기록이 없어요. 번역하면 원문과 번역이 날짜별로 여기에 쌓여요.",
                "まだ履歴はありません。翻訳すると、原文と訳文が日付ごとにここに並びます。",
                "No history yet. Your translations will appear here, grouped by day.");
}
QString T::historyNoMatch() const {
    return pick("찾는 글이 담긴 기록이 없어요.", "一致する履歴はありません。",
                "No entries match your search.");
}
// Here the user's own switch is the reason and turning it on helps. historyUnavailable() is for a
// data folder that cannot be written, where the switch would change nothing, so the two should not
// be exchanged.
QString T::historyOff() const {
    return pick("기록 남기기가 꺼져 있어요. 켜면 새 번역이 여기에 쌓여요.",
                "「履歴を残す」がオフです。オンにすると新しい翻訳がここに並びます。",
                "Keep history is off. Turn it on and new translations will appear here.");
}
QString T::historyUnavailable() const {
    return pick("데이터 폴더에 쓸 수 없어 기록을 남기지 않아요.",
                "データフォルダーに書き込めないため、履歴は残りません。",
                "History is off: the data folder can't be written.");
}
QString T::historyCopySource() const {
    return pick("원문 복사", "原文をコピー", "Copy original");
}
QString T::historyCopyTranslation() const {
    return pick("번역 복사", "訳文をコピー", "Copy translation");
}
QString T::historyPutBack() const {
    return pick("번역기로 보내기", "翻訳欄に戻す", "Put back");
}
QString T::historyStar() const {
    return pick("별표", "スター", "Star");
}
QString T::historyUnstar() const {
    return pick("별표 빼기", "スターを外す", "Unstar");
}
QString T::historyDelete() const {
    return pick("삭제", "削除", "Delete");
}
QString T::historyExport() const {
    return pick("내보내기", "エクスポート", "Export");
}
QString T::historyExported() const {
    return pick("기록을 내보냈어요", "履歴をエクスポートしました", "History exported");
}
QString T::historyExportFailed() const {
    return pick("기록을 내보내지 못했어요", "履歴をエクスポートできませんでした",
                "Couldn't export the history");
}
QString T::historyClear() const {
    return pick("기록 모두 지우기", "履歴をすべて消去", "Clear history");
}
// Mentions starred entries expressly, because a star could be taken as protection from clearing.
// The wording has to stay true to what the clearing does.
QString T::historyClearAsk() const {
    return pick("기록을 모두 지울까요? 별표한 기록도 지워지고 되돌릴 수 없어요.",
                "履歴をすべて消去しますか？スター付きの履歴も消え、元に戻せません。",
                "Clear the whole history? Starred entries go too, and this can't be undone.");
}
QString T::historyClearYes() const {
    return pick("모두 지우기", "すべて消去", "Clear");
}
// Worded as if recording has already stopped: the question concerns only the entries kept so far.
// The answers historyOffDelete() and historyOffKeep() therefore decide about old entries, and
// neither of them reads as a way to turn history back on.
QString T::historyOffAsk() const {
    return pick("이제 기록을 남기지 않아요. 지금까지의 기록도 지울까요?",
                "これからは履歴を残しません。これまでの履歴も消去しますか？",
                "History is off from now on. Delete the history kept so far too?");
}
QString T::historyOffDelete() const {
    return pick("지우기", "消去する", "Delete");
}
QString T::historyOffKeep() const {
    return pick("남겨 두기", "残す", "Keep");
}
QString T::historyToday() const {
    return pick("오늘", "今日", "Today");
}
QString T::historyYesterday() const {
    return pick("어제", "昨日", "Yesterday");
}

}  // namespace quillara
