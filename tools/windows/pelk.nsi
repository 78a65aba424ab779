; The Windows installer of pelk, for one user and without administrator rights: the files of
; the portable folder in %LOCALAPPDATA%\Programs\pelk, a Start menu entry and an uninstaller
; listed among the user's programs. Built by package.sh:
;   makensis -DVERSION=1.1 -DICON=pelk.ico -DFILES=files.nsh -DOUTFILE=setup.exe pelk.nsi
; FILES lists the portable folder's files in order: the macros INSTALL_FILES and
; UNINSTALL_FILES (package.sh writes it).
; "setup.exe /S" installs without asking (and "uninstall.exe /S" removes it so).
; A 64-bit installer for the 64-bit game (it runs where the game does, Wine without its 32-bit half
; included).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "${FILES}"

Name "pelk ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\pelk"
InstallDirRegKey HKCU "Software\pelk" "InstallDir"
BrandingText "pelk ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\pelk"
; The folders above the install folder that an installation made, for the uninstaller to remove
; again: values "0", "1", ... from the innermost out.
!define MADE_KEY "Software\pelk\Folders made"
; The oldest Windows the game runs on: Windows 10 version 1703 (build 15063).
!define OLDEST_BUILD 15063
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pelk.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"
!insertmacro MUI_LANGUAGE "English"

LangString TOO_OLD ${LANG_KOREAN} "pelk는 Windows 10 버전 1703 이상에서만 실행됩니다."
LangString TOO_OLD ${LANG_ENGLISH} "pelk needs Windows 10 version 1703 or later."

Function .onInit
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} ${OLDEST_BUILD}
    MessageBox MB_OK|MB_ICONSTOP "$(TOO_OLD)" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "pelk"
  SetShellVarContext current
  ; Over an installed copy in the same folder, the folders the first installation made stay
  ; listed; otherwise those that this one makes are listed afresh.
  ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
    DeleteRegKey HKCU "${MADE_KEY}"
    StrCpy $0 "$INSTDIR"
    StrCpy $1 0
    ${Do}
      ${IfNot} ${FileExists} "$0\*.*"
        WriteRegStr HKCU "${MADE_KEY}" "$1" "$0"
        IntOp $1 $1 + 1
      ${EndIf}
      ${GetParent} "$0" $0
    ${LoopUntil} $0 == ""
  ${EndIf}
  !insertmacro INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\pelk.lnk" "$INSTDIR\pelk.exe"
  WriteRegStr HKCU "Software\pelk" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "pelk"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "VELMARIX TEAM"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pelk.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; The size the list of installed programs shows, in KB: the installed files'.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\pelk.lnk"
  !insertmacro UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; (RMDir removes a folder only while it is empty)
  StrCpy $1 0
  ${Do}
    ReadRegStr $0 HKCU "${MADE_KEY}" "$1"
    ${IfThen} $0 == "" ${|} ${ExitDo} ${|}
    RMDir "$0"
    IntOp $1 $1 + 1
  ${Loop}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\pelk"
SectionEnd
