; Scriva's installer: for the current user, without administrator rights.
; Made by scripts/windows/installer.sh, which defines VERSION, SOURCE (the
; deployed folder), ICON, OUTFILE and FILES (the folder's top-level files, for
; the uninstaller to remove exactly those).
Unicode true
; Scriva is a 64-bit program; so is its installer.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Scriva"
; Start at sign-in: the value Scriva's tray menu writes too, and Task
; Manager's record of it.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; The class of Scriva's main window.
!define WINDOW_CLASS "SCRIVA_HOST_WINDOW"
!define PUBLISHER "Tarvena Solutions Pvt. Ltd."

Name "Scriva"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Scriva"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Scriva"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Scriva installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The last page: run Scriva now (on), start it at every sign-in (off). The
; read-me check box of the standard finish page serves as the second one.
!define MUI_FINISHPAGE_RUN "$INSTDIR\Scriva.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run Scriva"
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Start Scriva when I sign in"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION StartAtSignIn
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; A running Scriva is closed the way its close button closes it, so that it
; tells the phone it went offline, before any of its files is replaced or
; removed. Waits for the process itself, since its files stay in use until
; it has ended.
!macro CLOSE_RUNNING_SCRIVA un
Function ${un}CloseRunningScriva
  retry:
  FindWindow $R0 "${WINDOW_CLASS}" ""
  ${If} $R0 = 0
    Return
  ${EndIf}
  DetailPrint "Closing the running Scriva"
  System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R1) i'
  ; SYNCHRONIZE: enough to wait for it
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i R1) p .R2'
  SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  StrCpy $R3 1
  ${If} $R2 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p R2, i 15000) i .R3'
    System::Call 'kernel32::CloseHandle(p R2)'
  ${Else}
    ; No handle to the process: until its window is gone, at most 15 s.
    StrCpy $R4 0
    ${While} $R4 < 150
      FindWindow $R0 "${WINDOW_CLASS}" ""
      ${If} $R0 = 0
        StrCpy $R3 0
        ${Break}
      ${EndIf}
      Sleep 100
      IntOp $R4 $R4 + 1
    ${EndWhile}
  ${EndIf}
  ${If} $R3 <> 0
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Scriva is still running. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry
    Abort "Scriva is still running."
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_SCRIVA ""
!insertmacro CLOSE_RUNNING_SCRIVA "un."

Function StartAtSignIn
  WriteRegStr HKCU "${RUN_KEY}" "Scriva" '"$INSTDIR\Scriva.exe"'
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "Scriva"
FunctionEnd

Section "Scriva"
  SetShellVarContext current
  Call CloseRunningScriva
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Scriva.lnk" "$INSTDIR\Scriva.exe" "" "$INSTDIR\Scriva.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Scriva"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Scriva.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; Silent installs ask for the start at sign-in with /StartAtSignIn.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/StartAtSignIn" $R1
  ${IfNot} ${Errors}
    Call StartAtSignIn
  ${EndIf}
SectionEnd

; Removes what the installer put there and nothing else: the folder may hold
; the user's own scriva.json.
Section "Uninstall"
  SetShellVarContext current
  Call un.CloseRunningScriva
  Delete "$SMPROGRAMS\Scriva.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Scriva"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "Scriva"
  !include "${FILES}"
  RMDir /r "$INSTDIR\data"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\qml"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
