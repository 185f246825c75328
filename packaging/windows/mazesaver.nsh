; The installer's own steps, added to the script that CPack's NSIS generator
; writes (cmake/package-windows.cmake includes this file and calls the two
; macros at the end of the install and the start of the uninstall section).
; MAZE_REGISTRY_KEY and MAZE_VENDOR come from CMake.
;
; The installer and its uninstaller are 32-bit programs. On 64-bit Windows
; their $SYSDIR still reads "System32", but the file system sends what they
; write there to SysWOW64: the system folder of 32-bit programs, where a
; 32-bit screen saver belongs and where Screen Saver Settings finds it.

!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh

!define MAZE_SCR "mazesaver.scr"
!define MAZE_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${MAZE_REGISTRY_KEY}"
!define MAZE_DESKTOP_KEY "Control Panel\Desktop"

; The saver's path as every program sees it, 64-bit ones (Screen Saver
; Settings, the logon session that starts savers) included.
!macro MazeSaverPath OUT
  ${If} ${RunningX64}
    StrCpy ${OUT} "$WINDIR\SysWOW64\${MAZE_SCR}"
  ${Else}
    StrCpy ${OUT} "$SYSDIR\${MAZE_SCR}"
  ${EndIf}
!macroend

; After the files are under $INSTDIR: the saver moves into the system folder
; (Windows lists only the savers there), becomes the current saver, and the
; uninstall entry gets the saver's icon and the installed size.
!macro MazeInstall
  !insertmacro MazeSaverPath $R0
  ClearErrors
  Delete "$R0"
  Rename "$INSTDIR\${MAZE_SCR}" "$R0"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "${MAZE_SCR} could not be put into $R0. If the screen saver is running, end it and run the installer again." /SD IDOK
    Abort
  ${EndIf}
  DetailPrint "Installed $R0"

  ; Screen Saver Settings writes the chosen saver by its short path.
  GetFullPathName /SHORT $R1 "$R0"
  ${If} $R1 == ""
    StrCpy $R1 "$R0"
  ${EndIf}
  WriteRegStr HKCU "${MAZE_DESKTOP_KEY}" "SCRNSAVE.EXE" "$R1"
  DetailPrint "Current screen saver: $R1"

  WriteRegStr SHCTX "${MAZE_UNINSTALL_KEY}" "DisplayIcon" "$R0,0"
  ${GetSize} "$INSTDIR" "/S=0K" $R2 $R3 $R4
  ${GetParent} "$R0" $R5
  ${GetSize} "$R5" "/M=${MAZE_SCR} /S=0K /G=0" $R3 $R4 $R6
  IntOp $R2 $R2 + $R3
  WriteRegDWORD SHCTX "${MAZE_UNINSTALL_KEY}" "EstimatedSize" $R2
!macroend

; Before the files under $INSTDIR go: the current-saver setting is cleared
; only while it still names this saver (the short path written above, or a
; long one the settings dialog may have written since), then the saver goes.
!macro MazeUninstall
  !insertmacro MazeSaverPath $R0
  ReadRegStr $R1 HKCU "${MAZE_DESKTOP_KEY}" "SCRNSAVE.EXE"
  StrCpy $R2 0
  ${If} $R1 != ""
    ${If} $R1 == $R0
      StrCpy $R2 1
    ${Else}
      ; Both as short paths (the file still exists here); StrCmp, and so ==,
      ; ignores case as Windows paths do.
      GetFullPathName /SHORT $R3 "$R0"
      GetFullPathName /SHORT $R4 "$R1"
      ${If} $R3 != ""
      ${AndIf} $R3 == $R4
        StrCpy $R2 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $R2 == 1
    DeleteRegValue HKCU "${MAZE_DESKTOP_KEY}" "SCRNSAVE.EXE"
    DetailPrint "Cleared the current screen saver"
  ${EndIf}
  Delete /REBOOTOK "$R0"
!macroend

; The uninstall section removes Software\<vendor>\<key> but not the vendor's
; own key above it; that one goes too once nothing else is under it.
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX "Software\${MAZE_VENDOR}"
FunctionEnd

; The finish page offers to open Screen Saver Settings: the Control Panel of
; the system's own kind, so redirection is off while it is started.
Function MazeOpenSaverSettings
  ${DisableX64FSRedirection}
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
  ${EnableX64FSRedirection}
FunctionEnd
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION MazeOpenSaverSettings
