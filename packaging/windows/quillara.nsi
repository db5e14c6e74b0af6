; Quillara's Windows installer, made by scripts/build-windows-installer.sh with makensis:
;   makensis -DVERSION=x.y.z -DSOURCE_DIR=<installed Windows folder> -DOUT_FILE=<setup.exe>
;            -DSIZE_KB=<size> -DART_DIR=<folder with welcome.bmp, header.bmp, licence.txt> quillara.nsi
; Pages: welcome, licence, folder (which says that the translation model is downloaded on first
; use), progress, finish; Quillara's icon on the installer and the uninstaller. The page language
; follows the system's (English, Korean, Japanese); /LANG=<language id> chooses it (1033, 1042, 1041).
; A per-user installation without elevation into %LOCALAPPDATA%\Programs\Quillara, a Start-menu
; entry, and an entry in Programs and Features whose uninstaller removes the program and asks
; before removing the downloaded model and the settings (a silent uninstall keeps them).
; Quillara is x64 only, and so is its installer (it runs under a 64-bit-only Wine too).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define NAME "Quillara"
!define PUBLISHER "Quillara developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillara"

Name "${NAME}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillara"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

; The desktop program, when the folder has it (the Start-menu entry and the finish page start it).
!if /FileExists "${SOURCE_DIR}/quillara.exe"
  !define PROGRAM "quillara.exe"
!else
  !define PROGRAM "quillara-cli.exe"
!endif

!define MUI_ABORTWARNING
!define MUI_ICON "${__FILEDIR__}\..\..\desktop\program\win32\quillara.ico"
!define MUI_UNICON "${__FILEDIR__}\..\..\desktop\program\win32\quillara.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ART_DIR}\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ART_DIR}\welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ART_DIR}\header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "${ART_DIR}\header.bmp"
!if ${PROGRAM} == "quillara.exe"
  !define MUI_FINISHPAGE_RUN "$INSTDIR\quillara.exe"
!endif
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${ART_DIR}\licence.txt"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DirectoryText)"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "Japanese"

LangString WelcomeText ${LANG_ENGLISH} "This installs Quillara ${VERSION}, the translator that works on your computer without the internet.$\r$\n$\r$\nClose Quillara if it is running, then click Next to continue."
LangString WelcomeText ${LANG_KOREAN} "Quillara ${VERSION} 을 설치합니다. 인터넷 없이 이 컴퓨터에서 번역하는 프로그램이에요.$\r$\n$\r$\nQuillara 가 실행 중이면 닫은 다음, 다음을 눌러 계속하세요."
LangString WelcomeText ${LANG_JAPANESE} "インターネットなしでこのパソコンで翻訳する Quillara ${VERSION} をインストールします。$\r$\n$\r$\nQuillara を起動している場合は終了してから、「次へ」を押して続けてください。"
LangString DirectoryText ${LANG_ENGLISH} "Quillara will be installed in the folder below. To install it elsewhere, click Browse and choose another folder.$\r$\n$\r$\nThe translation model (1.8 GB) is not part of this installer: Quillara downloads it once, the first time you use it."
LangString DirectoryText ${LANG_KOREAN} "Quillara 를 아래 폴더에 설치합니다. 다른 곳에 설치하려면 찾아보기를 눌러 폴더를 고르세요.$\r$\n$\r$\n번역 모델(1.8GB)은 이 설치 파일에 들어 있지 않아요. 처음 쓸 때 Quillara 가 한 번 내려받아요."
LangString DirectoryText ${LANG_JAPANESE} "Quillara を下のフォルダーにインストールします。別の場所にインストールするには「参照」を押してフォルダーを選んでください。$\r$\n$\r$\n翻訳モデル（1.8GB）はこのインストーラーに含まれていません。初めて使うときに Quillara が一度だけダウンロードします。"

LangString RemoveDataQuestion ${LANG_ENGLISH} "Also remove the downloaded translation model and your Quillara settings?"
LangString RemoveDataQuestion ${LANG_KOREAN} "내려받은 번역 모델과 Quillara 설정도 지울까요?"
LangString RemoveDataQuestion ${LANG_JAPANESE} "ダウンロードした翻訳モデルと Quillara の設定も削除しますか？"

Function .onInit
  SetShellVarContext current
  ; /LANG=<id> picks the pages' language (otherwise the system's).
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/LANG=" $1
  ${IfNot} ${Errors}
    StrCpy $LANGUAGE $1
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Quillara"
  ; The program gets a folder of its own, whatever folder was chosen: the uninstaller removes it
  ; whole.
  ${GetFileName} "$INSTDIR" $0
  ${If} $0 != "Quillara"
    StrCpy $INSTDIR "$INSTDIR\Quillara"
  ${EndIf}
  ; An update first removes the older version's programs, libraries and plug-ins, so that no
  ; backend module of an older llama.cpp is loaded beside the new ones.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\tls"
    RMDir /r "$INSTDIR\imageformats"
    RMDir /r "$INSTDIR\networkinformation"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${SOURCE_DIR}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !if ${PROGRAM} == "quillara.exe"
    CreateShortcut "$SMPROGRAMS\Quillara.lnk" "$INSTDIR\quillara.exe" "" "$INSTDIR\quillara.exe" 0
  !endif

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  ; The program may still run in the notification area: the files in use would stay behind.
  nsExec::Exec '"$SYSDIR\taskkill.exe" /IM quillara.exe /F'
  Pop $0
  Delete "$SMPROGRAMS\Quillara.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The model (about 1.8 GB, downloaded once) and the settings stay unless the user says otherwise;
  ; a silent uninstall keeps them, and so does Enter (No is the default button).
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveDataQuestion)" /SD IDNO IDNO keep
    RMDir /r "$LOCALAPPDATA\Quillara"
    DeleteRegKey HKCU "Software\Quillara"
  keep:
SectionEnd
