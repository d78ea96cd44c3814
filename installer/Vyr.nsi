; The Windows installer: Tavra7, the launcher under its role names, the admin
; tool and an uninstaller in a program folder of the user's choice, with
; Start-menu shortcuts. The programs read the installation's settings and
; database-list files and its Db folder in their own folder: the installer
; adds empty ones where none lie (an administrator's files stay as they are),
; and the uninstaller leaves them and the databases in place.
;
; makensis -DVERSION=1.0 -DPROGRAMS32=<folder of the 32-bit .exe files>
;          -DPROGRAMS64=<folder of the 64-bit .exe files>
;          -DICON=<the programs' .ico> -DOUTFILE=<installer .exe> Vyr.nsi
; Silent use: Setup.exe /S /D=C:\Folder, Uninstall.exe /S.

; A 32-bit installer runs on every Windows: on 64-bit Windows it installs the
; 64-bit programs into the 64-bit Program Files folder and registers them in
; the 64-bit registry, on 32-bit Windows the 32-bit programs.
Target x86-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION | PROGRAMS32 | PROGRAMS64 | ICON | OUTFILE
  !error "VERSION, PROGRAMS32, PROGRAMS64, ICON and OUTFILE must be defined"
!endif

!define PRODUCT "Vyr"
!define PUBLISHER "Vyr"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"

!include "LogicLib.nsh"
!include "x64.nsh"
!include "MUI2.nsh"

!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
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
  File "${folder}\Vyr6.exe"
  File "${folder}\vyrdb.exe"
!macroend

; The launcher under another name of its role table (any name outside it, as
; Vyr7, takes the Lumb retrieval role): a hard link to Vyr6.exe where the
; volume allows one, so that the program is on disk once, else a copy. $R9
; counts the copies.
!macro RoleName name
  Delete "$INSTDIR\${name}"
  System::Call 'kernel32::CreateHardLinkW(w "$INSTDIR\${name}", w "$INSTDIR\Vyr6.exe", p 0) i .r0'
  ${If} $0 == 0
    CopyFiles /SILENT "$INSTDIR\Vyr6.exe" "$INSTDIR\${name}"
    IntOp $R9 $R9 + 1
  ${EndIf}
!macroend

; Adds the size of the installed file to $R8.
!macro AddFileSize name
  FileOpen $0 "$INSTDIR\${name}" r
  FileSeek $0 0 END $1
  FileClose $0
  IntOp $R8 $R8 + $1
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
  StrCpy $R9 0
  !insertmacro RoleName "Vyr67.exe"
  !insertmacro RoleName "Tavra6.exe"
  !insertmacro RoleName "Tavra67.exe"
  !insertmacro RoleName "Vyr7.exe"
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

  ; Apps & Features: the size on disk in KiB, each role copy counted and
  ; each hard link not.
  StrCpy $R8 0
  !insertmacro AddFileSize "Tavra7.exe"
  !insertmacro AddFileSize "vyrdb.exe"
  !insertmacro AddFileSize "Uninstall.exe"
  IntOp $R9 $R9 + 1
  ${For} $2 1 $R9
    !insertmacro AddFileSize "Vyr6.exe"
  ${Next}
  IntOp $R8 $R8 / 1024
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\Tavra7.exe",0'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $R8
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
