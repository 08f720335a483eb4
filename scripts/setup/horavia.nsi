; The Windows setup program, horavia-setup.exe, made by scripts/make-setup.sh. It installs one staged
; folder (horavia.exe, its DLLs and plugins, the pages, Uninstall.exe) and leaves beside Uninstall.exe
; the script "Uninstall.ini" naming exactly what it created: the files, the folders, the Start menu
; group, the Apps & Features entry, and the files the program keeps for this installation. The data
; folder the user chooses in the program is never named.
;
; Defines given by make-setup.sh: VERSION, STAGE (the staged folder), OUTFILE, FILES (the include that
; installs and names each staged file), FOLDERS (the include that names each staged sub-folder), and
; ICON (the program's icon file) when the build made one.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "Horavia"
!define ARP_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Horavia"
!define SCRIPT "$INSTDIR\Uninstall.ini"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A later setup offers the folder of the installation it replaces.
InstallDirRegKey HKLM "${ARP_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!include "x64.nsh"

!define MUI_ABORTWARNING
; The program's clock icon (drawn by the build, build-win/resources/horavia.ico) on the setup too.
!ifdef ICON
    !define MUI_ICON "${ICON}"
!endif
!define MUI_FINISHPAGE_RUN "$INSTDIR\horavia.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${PRODUCT}"

Var FileKey
Var FolderKey

; One entry of the script's [Files] section.
!macro ScriptFile PATH
    IntOp $FileKey $FileKey + 1
    WriteINIStr "${SCRIPT}" "Files" "$FileKey" "${PATH}"
!macroend

; One entry of the script's [Folders] section. The uninstaller takes them from the last to the first,
; so the folders are named from the outermost to the deepest.
!macro ScriptFolder PATH
    IntOp $FolderKey $FolderKey + 1
    WriteINIStr "${SCRIPT}" "Folders" "$FolderKey" "${PATH}"
!macroend

; Every file the program can make in one folder of its own.
!macro InstallationFiles FOLDER
    !insertmacro ScriptFile "${FOLDER}\saveddir.dat"
    !insertmacro ScriptFile "${FOLDER}\employee.dat"
    !insertmacro ScriptFile "${FOLDER}\horavia.ini"
    !insertmacro ScriptFile "${FOLDER}\saveddir.dat.new"
    !insertmacro ScriptFile "${FOLDER}\employee.dat.new"
    !insertmacro ScriptFile "${FOLDER}\horavia.ini.new"
    !insertmacro ScriptFile "${FOLDER}\saveddir.dat.hva"
    !insertmacro ScriptFile "${FOLDER}\saveddir.dat.hvj"
    !insertmacro ScriptFile "${FOLDER}\saveddir.dat.hvj.new"
    !insertmacro ScriptFile "${FOLDER}\employee.dat.hva"
    !insertmacro ScriptFile "${FOLDER}\employee.dat.hvj"
    !insertmacro ScriptFile "${FOLDER}\employee.dat.hvj.new"
!macroend

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Horavia"
    SetRegView 64
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    ; Installing over an installation writes one new script; the program's own files of that
    ; installation (the stored data folder, the personalisation, the settings) stay as they are.
    SetFileAttributes "${SCRIPT}" NORMAL
    Delete "${SCRIPT}"
    StrCpy $FileKey 0
    StrCpy $FolderKey 0

    WriteINIStr "${SCRIPT}" "General" "MainExecutable" "$INSTDIR\horavia.exe"
    WriteINIStr "${SCRIPT}" "General" "InstallDir" "$INSTDIR"
    WriteINIStr "${SCRIPT}" "General" "ProgramGroupDir" "$SMPROGRAMS\${PRODUCT}"
    WriteINIStr "${SCRIPT}" "General" "UninstallForce" "0"
    WriteINIStr "${SCRIPT}" "General" "UninstallRestart" "0"
    WriteINIStr "${SCRIPT}" "General" "UninstallURL" ""
    WriteINIStr "${SCRIPT}" "Messages" "0" "${PRODUCT} Uninstall"
    WriteINIStr "${SCRIPT}" "Messages" "1" "Remove ${PRODUCT} ${VERSION} from this computer?%nThe data folder with the list and entry files is not touched."
    WriteINIStr "${SCRIPT}" "Messages" "2" "${PRODUCT} was removed from this computer."
    WriteINIStr "${SCRIPT}" "Messages" "3" ""
    WriteINIStr "${SCRIPT}" "Messages" "4" "${PRODUCT} is running.%nEnd it and go on with the removal?"
    WriteINIStr "${SCRIPT}" "Messages" "5" ""
    WriteINIStr "${SCRIPT}" "RegistryKeys" "1" "HKEY_LOCAL_MACHINE?${ARP_KEY}"

    !include "${FILES}"

    ; The files the program keeps for this installation, beside it or, where it cannot write there,
    ; in the user's local application data: each with the name it is written under before it takes
    ; its place, and the notes and journals an earlier version left beside the two record files.
    !insertmacro InstallationFiles "$INSTDIR"
    SetShellVarContext current
    !insertmacro InstallationFiles "$LOCALAPPDATA\${PRODUCT}"
    StrCpy $0 "$LOCALAPPDATA\${PRODUCT}"
    SetShellVarContext all

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\horavia.exe" "" "$INSTDIR\horavia.exe" 0
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe" "" "$INSTDIR\Uninstall.exe" 0
    !insertmacro ScriptFile "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    !insertmacro ScriptFile "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
    ; The uninstaller and its script go last; its working copy in the temporary folder removes them.
    !insertmacro ScriptFile "$INSTDIR\Uninstall.exe"
    !insertmacro ScriptFile "${SCRIPT}"

    !insertmacro ScriptFolder "$INSTDIR"
    !insertmacro ScriptFolder "$SMPROGRAMS\${PRODUCT}"
    !insertmacro ScriptFolder "$0"
    !include "${FOLDERS}"

    WriteRegStr HKLM "${ARP_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${ARP_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${ARP_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${ARP_KEY}" "DisplayIcon" "$INSTDIR\horavia.exe,0"
    WriteRegStr HKLM "${ARP_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${ARP_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegDWORD HKLM "${ARP_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${ARP_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${ARP_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd
