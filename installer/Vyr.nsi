; The Windows installer: Tavra7, the launcher under its role names, the admin
; tool and an uninstaller in a program folder of the user's choice, with
; Start-menu shortcuts. The programs read the installation's settings and
; database-list files and its Db folder in their own folder: the installer
; adds empty ones where none lie (an administrator's files stay as they are),
; and the uninstaller leaves them and the databases in place.
;
; makensis -DVERSION=1.0 -DPROGRAMS32=<folder of the 32-bit .exe files>
;          -DPROGRAMS64=<folder of the 64-bit .exe files>
;          -DOUTFILE=<installer .exe> Vyr.nsi
; Silent use: Setup.exe /S /D=C:\Folder, Uninstall.exe /S.

; A 32-bit installer runs on every Windows: on 64-bit Windows it installs the
; 64-bit programs into the 64-bit Program Files folder and registers them in
; the 64-bit registry, on 32-bit Windows the 32-bit programs.
Target x86-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION | PROGRAMS32 | PROGRAMS64 | OUTFILE
  !error "VERSION, PROGRAMS32, PROGRAMS64 and OUTFILE must be defined"
!endif

!define PRODUCT "Vyr"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"

!include "LogicLib.nsh"
!include "x64.nsh"
!include "MUI2.nsh"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

; Creates an empty settings or list file where none lies yet.
!macro EmptyFileIfMissing name
  ${IfNot} ${FileExists} "$INSTDIR\${name}"
    FileOpen $0 "$INSTDIR\${name}" w
    FileClose $0
  ${EndIf}
!macroend

; Removes a settings or list file that is still empty: one with the
; administrator's entries stays.
!macro DeleteFileIfEmpty name
  ClearErrors
  FileOpen $0 "$INSTDIR\${name}" r
  ${IfNot} ${Errors}
    FileSeek $0 0 END $1
    FileClose $0
    ${If} $1 == 0
      Delete "$INSTDIR\${name}"
    ${EndIf}
  ${EndIf}
!macroend

; The programs of one width.
!macro InstallPrograms folder
  File "${folder}\Tavra7.exe"
  ; The launcher, and under the other names of its role table (any name
  ; outside it, as Vyr7, takes the Lumb retrieval role).
  File "${folder}\Vyr6.exe"
  File "/oname=Vyr67.exe" "${folder}\Vyr6.exe"
  File "/oname=Tavra6.exe" "${folder}\Vyr6.exe"
  File "/oname=Tavra67.exe" "${folder}\Vyr6.exe"
  File "/oname=Vyr7.exe" "${folder}\Vyr6.exe"
  File "${folder}\vyrdb.exe"
!macroend

; The registry view and the default program folder of the system's width: a
; folder given with /D, or the one of an earlier install, is kept.
Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
  ${AndIf} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${ElseIf} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Section "Programs"
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    !insertmacro InstallPrograms "${PROGRAMS64}"
  ${Else}
    !insertmacro InstallPrograms "${PROGRAMS32}"
  ${EndIf}
  !insertmacro EmptyFileIfMissing "Vyr6.prog.ini"
  !insertmacro EmptyFileIfMissing "Vyr6.db.ini"
  !insertmacro EmptyFileIfMissing "Vyr7.prog.ini"
  !insertmacro EmptyFileIfMissing "Vyr7.db.ini"
  CreateDirectory "$INSTDIR\Db"

  ; Shortcuts for every user: the programs a user starts.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Tavra7.lnk" "$INSTDIR\Tavra7.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Vyr7.lnk" "$INSTDIR\Vyr7.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Vyr6.lnk" "$INSTDIR\Vyr6.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Tavra6.lnk" "$INSTDIR\Tavra6.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall.lnk" "$INSTDIR\Uninstall.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\Tavra7.exe"
  Delete "$INSTDIR\Vyr6.exe"
  Delete "$INSTDIR\Vyr67.exe"
  Delete "$INSTDIR\Tavra6.exe"
  Delete "$INSTDIR\Tavra67.exe"
  Delete "$INSTDIR\Vyr7.exe"
  Delete "$INSTDIR\vyrdb.exe"
  Delete "$INSTDIR\Uninstall.exe"
  ; The settings, the lists and the databases are the administrator's: what
  ; holds something stays, and so does the folder that holds it.
  !insertmacro DeleteFileIfEmpty "Vyr6.prog.ini"
  !insertmacro DeleteFileIfEmpty "Vyr6.db.ini"
  !insertmacro DeleteFileIfEmpty "Vyr7.prog.ini"
  !insertmacro DeleteFileIfEmpty "Vyr7.db.ini"
  RMDir "$INSTDIR\Db"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\Tavra7.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Vyr7.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Vyr6.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Tavra6.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
