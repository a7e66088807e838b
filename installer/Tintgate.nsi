; The installer of Chromira Plugin: the workspace in its program folder, the registry value each
; filter module reads, the modules in the plug-in folders of the editors, the interface language of
; the installing user, and an uninstaller that asks before it removes what the user made.
;
;   makensis -DVERSION=3.1.1.5 -DSTAGE=<stage> -DFILES_NSH=<Files.nsh> -DOUTFILE=<exe> Tintgate.nsi
;
; Command line of the installer (besides /S and /D=<folder>, which must come last):
;   /PLUGINDIR="<folder>" copy both modules there instead of into the editors' folders found
;   /LANGUAGE=<file>      interface language, e.g. Russian.ini (default: from the system's language)
; Command line of the uninstaller: /S, and /PURGE to remove the user's files without asking.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "${FILES_NSH}"

!define PRODUCT "Chromira Plugin"
!define PROGRAM_KEY "SOFTWARE\Brenholt\Photo Plugins\Chromira"
!define USER_KEY "SOFTWARE\Chromira Plugin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Chromira Plugin"
; The copies of the modules outside the program folder, for the uninstaller.
!define RECORD "Uninstall.ini"
!define MAX_SHOWN_FOLDERS 6

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

Var LangFile        ; chosen language file, e.g. English.ini
Var LangCombo
Var PluginDirArg    ; /PLUGINDIR=
Var OtherDir        ; another plug-in folder typed or browsed on the page
Var OtherDirField
Var FolderCount     ; editors' plug-in folders found, in $PLUGINSDIR\folders.ini
Var FolderPath
Var FolderBits
Var RecordCount

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
Page custom LanguagePage LanguagePageLeave
Page custom PluginPage PluginPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString LanguageTitle ${LANG_ENGLISH} "Interface language"
LangString LanguageTitle ${LANG_RUSSIAN} "Язык интерфейса"
LangString LanguageText ${LANG_ENGLISH} "The language of the workspace's texts (it can be changed in the workspace later):"
LangString LanguageText ${LANG_RUSSIAN} "Язык текстов рабочего окна (его можно сменить позже в самом окне):"
LangString PluginTitle ${LANG_ENGLISH} "Plug-in folders"
LangString PluginTitle ${LANG_RUSSIAN} "Папки модулей"
LangString PluginText ${LANG_ENGLISH} "Copy the filter module into the plug-in folders of these editors. Both modules also stay in $INSTDIR\Plug-ins."
LangString PluginText ${LANG_RUSSIAN} "Скопировать модуль фильтра в папки модулей этих редакторов. Оба модуля остаются и в $INSTDIR\Plug-ins."
LangString NoEditors ${LANG_ENGLISH} "No photo editor with a plug-in folder was found."
LangString NoEditors ${LANG_RUSSIAN} "Не найдено ни одного фоторедактора с папкой модулей."
LangString OtherFolder ${LANG_ENGLISH} "Another plug-in folder (both modules are copied there):"
LangString OtherFolder ${LANG_RUSSIAN} "Другая папка модулей (туда копируются оба модуля):"
LangString BadLanguage ${LANG_ENGLISH} "Unknown language file in /LANGUAGE="
LangString BadLanguage ${LANG_RUSSIAN} "Неизвестный файл языка в /LANGUAGE="
LangString CopyFailed ${LANG_ENGLISH} "The filter module could not be copied to"
LangString CopyFailed ${LANG_RUSSIAN} "Не удалось скопировать модуль фильтра в"
LangString UserFiles ${LANG_ENGLISH} "The program folder holds files you made: point lists, collections, experiences or examples.$\r$\n$\r$\nRemove them too?"
LangString UserFiles ${LANG_RUSSIAN} "В папке программы есть созданные вами файлы: списки точек, коллекции, опыты или примеры.$\r$\n$\r$\nУдалить и их?"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Brenholt"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) Brenholt"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; ---- Interface language -------------------------------------------------------------------------

; $0 the system's interface language, $1 its primary language; exact match first, then primary.
!macro MatchLanguage FILE NAME ID
  ${If} $LangFile == ""
  ${AndIf} $0 = ${ID}
    StrCpy $LangFile "${FILE}"
  ${EndIf}
  IntOp $2 ${ID} & 0x3FF
  ${If} $R9 == ""
  ${AndIf} $1 = $2
    StrCpy $R9 "${FILE}"
  ${EndIf}
!macroend

Function ChooseDefaultLanguage
  System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
  IntOp $1 $0 & 0x3FF
  StrCpy $LangFile ""
  StrCpy $R9 ""
  !insertmacro AddLanguages MatchLanguage
  ${If} $LangFile == ""
    StrCpy $LangFile $R9
  ${EndIf}
  ${If} $LangFile == ""
    StrCpy $LangFile "English.ini"
  ${EndIf}
FunctionEnd

; $R1 a file name asked for; $R2 := the shipped name it matches, or "".
!macro FindLanguageFile FILE NAME ID
  ${If} $R1 == "${FILE}"
    StrCpy $R2 "${FILE}"
  ${EndIf}
!macroend

!macro AddLanguageToList FILE NAME ID
  ${NSD_CB_AddString} $LangCombo "${NAME}"
  ${If} $LangFile == "${FILE}"
    ${NSD_CB_SelectString} $LangCombo "${NAME}"
  ${EndIf}
!macroend

; $R1 the shown name; $LangFile := its file.
!macro LanguageFromName FILE NAME ID
  ${If} $R1 == "${NAME}"
    StrCpy $LangFile "${FILE}"
  ${EndIf}
!macroend

Function LanguagePage
  !insertmacro MUI_HEADER_TEXT "$(LanguageTitle)" ""
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "$(LanguageText)"
  Pop $0
  ${NSD_CreateDropList} 0 30u 50% 80u ""
  Pop $LangCombo
  !insertmacro AddLanguages AddLanguageToList
  nsDialogs::Show
FunctionEnd

Function LanguagePageLeave
  ${NSD_GetText} $LangCombo $R1
  !insertmacro AddLanguages LanguageFromName
FunctionEnd

; ---- Plug-in folders ----------------------------------------------------------------------------

; Adds $FolderPath for the module of $FolderBits bits when it exists and is not listed yet.
Function AddFolder
  Push $R8
  Push $R9
  ${If} ${FileExists} "$FolderPath\*.*"
    StrCpy $R9 0
    ${For} $R8 1 $FolderCount
      ReadINIStr $0 "$PLUGINSDIR\folders.ini" "F$R8" "Path"
      ${If} $0 == $FolderPath
        StrCpy $R9 1
      ${EndIf}
    ${Next}
    ${If} $R9 == 0
      IntOp $FolderCount $FolderCount + 1
      WriteINIStr "$PLUGINSDIR\folders.ini" "F$FolderCount" "Path" "$FolderPath"
      WriteINIStr "$PLUGINSDIR\folders.ini" "F$FolderCount" "Bits" "$FolderBits"
      WriteINIStr "$PLUGINSDIR\folders.ini" "F$FolderCount" "Checked" "1"
    ${EndIf}
  ${EndIf}
  Pop $R9
  Pop $R8
FunctionEnd

; Every "<root>\<pattern>\<sub>" folder, for the module of BITS bits.
!macro AddFoldersLike ROOT PATTERN SUB BITS
  FindFirst $R0 $R1 "${ROOT}\${PATTERN}"
  ${DoWhile} $R1 != ""
    ${If} $R1 != "."
    ${AndIf} $R1 != ".."
      StrCpy $FolderPath "${ROOT}\$R1\${SUB}"
      StrCpy $FolderBits ${BITS}
      Call AddFolder
    ${EndIf}
    FindNext $R0 $R1
  ${Loop}
  FindClose $R0
!macroend

; Photoshop records where each of its versions is installed.
!macro AddPhotoshopsOfView BITS
  StrCpy $R2 0
  ${Do}
    EnumRegKey $R1 HKLM "SOFTWARE\Adobe\Photoshop" $R2
    ${If} $R1 == ""
      ${Break}
    ${EndIf}
    ReadRegStr $R3 HKLM "SOFTWARE\Adobe\Photoshop\$R1" "ApplicationPath"
    ${If} $R3 != ""
      StrCpy $FolderPath "$R3\Plug-ins"
      StrCpy $FolderBits ${BITS}
      Call AddFolder
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
!macroend

Function FindEditorFolders
  StrCpy $FolderCount 0
  Delete "$PLUGINSDIR\folders.ini"
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro AddPhotoshopsOfView 64
    SetRegView 32
    StrCpy $FolderPath "$COMMONFILES64\Adobe\Plug-Ins\CC"
    StrCpy $FolderBits 64
    Call AddFolder
    !insertmacro AddFoldersLike "$PROGRAMFILES64\Adobe" "Adobe Photoshop*" "Plug-ins" 64
    !insertmacro AddFoldersLike "$PROGRAMFILES64\Corel" "*" "Plugins64" 64
    !insertmacro AddFoldersLike "$PROGRAMFILES64" "IrfanView*" "Plugins\Adobe 8BF" 64
    !insertmacro AddFoldersLike "$PROGRAMFILES64" "XnView*" "Plugins\8bf" 64
  ${EndIf}
  !insertmacro AddPhotoshopsOfView 32
  !insertmacro AddFoldersLike "$PROGRAMFILES32\Adobe" "Adobe Photoshop*" "Plug-ins" 32
  !insertmacro AddFoldersLike "$PROGRAMFILES32\Corel" "*" "Plugins" 32
  !insertmacro AddFoldersLike "$PROGRAMFILES32" "IrfanView*" "Plugins\Adobe 8BF" 32
  !insertmacro AddFoldersLike "$PROGRAMFILES32" "XnView*" "Plugins\8bf" 32
FunctionEnd

Function BrowseOtherDir
  ${NSD_GetText} $OtherDirField $0
  nsDialogs::SelectFolderDialog "$(OtherFolder)" $0
  Pop $0
  ${If} $0 != "error"
    ${NSD_SetText} $OtherDirField $0
  ${EndIf}
FunctionEnd

Function PluginPage
  !insertmacro MUI_HEADER_TEXT "$(PluginTitle)" ""
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 20u "$(PluginText)"
  Pop $0
  StrCpy $R0 22
  ${If} $FolderCount = 0
    ${NSD_CreateLabel} 0 $R0u 100% 12u "$(NoEditors)"
    Pop $0
    IntOp $R0 $R0 + 14
  ${EndIf}
  ${For} $R1 1 $FolderCount
    ${If} $R1 <= ${MAX_SHOWN_FOLDERS}
      ReadINIStr $R2 "$PLUGINSDIR\folders.ini" "F$R1" "Path"
      ReadINIStr $R3 "$PLUGINSDIR\folders.ini" "F$R1" "Bits"
      ${NSD_CreateCheckbox} 0 $R0u 100% 12u "$R2 ($R3-bit)"
      Pop $R4
      WriteINIStr "$PLUGINSDIR\folders.ini" "F$R1" "Control" $R4
      ReadINIStr $R5 "$PLUGINSDIR\folders.ini" "F$R1" "Checked"
      ${If} $R5 == 1
        ${NSD_Check} $R4
      ${EndIf}
      IntOp $R0 $R0 + 13
    ${EndIf}
  ${Next}
  IntOp $R0 $R0 + 4
  ${NSD_CreateLabel} 0 $R0u 100% 10u "$(OtherFolder)"
  Pop $0
  IntOp $R0 $R0 + 11
  ${NSD_CreateDirRequest} 0 $R0u 82% 12u "$OtherDir"
  Pop $OtherDirField
  ${NSD_CreateBrowseButton} 84% $R0u 16% 12u "..."
  Pop $0
  ${NSD_OnClick} $0 BrowseOtherDir
  nsDialogs::Show
FunctionEnd

Function PluginPageLeave
  ${For} $R1 1 $FolderCount
    ${If} $R1 <= ${MAX_SHOWN_FOLDERS}
      ReadINIStr $R4 "$PLUGINSDIR\folders.ini" "F$R1" "Control"
      ${NSD_GetState} $R4 $R5
      ${If} $R5 == ${BST_CHECKED}
        WriteINIStr "$PLUGINSDIR\folders.ini" "F$R1" "Checked" "1"
      ${Else}
        WriteINIStr "$PLUGINSDIR\folders.ini" "F$R1" "Checked" "0"
      ${EndIf}
    ${EndIf}
  ${Next}
  ${NSD_GetText} $OtherDirField $OtherDir
FunctionEnd

; ---- Installing ---------------------------------------------------------------------------------

; Notes the file $0 in the record unless it is there already.
Function RecordFile
  Push $R8
  Push $R9
  StrCpy $R9 0
  ${For} $R8 1 $RecordCount
    ReadINIStr $1 "$INSTDIR\${RECORD}" "Plug-ins" "File$R8"
    ${If} $1 == $0
      StrCpy $R9 1
    ${EndIf}
  ${Next}
  ${If} $R9 == 0
    IntOp $RecordCount $RecordCount + 1
    WriteINIStr "$INSTDIR\${RECORD}" "Plug-ins" "File$RecordCount" "$0"
    WriteINIStr "$INSTDIR\${RECORD}" "Plug-ins" "Count" "$RecordCount"
  ${EndIf}
  Pop $R9
  Pop $R8
FunctionEnd

; Copies the module $R6 (a file name in $INSTDIR\Plug-ins) into the folder $R7.
Function CopyModule
  ${IfNot} ${FileExists} "$R7\*.*"
    CreateDirectory "$R7"
    ${If} ${FileExists} "$R7\*.*"
      ; made by us: the uninstaller removes it when it is empty again
      ReadINIStr $1 "$INSTDIR\${RECORD}" "Folders" "Count"
      IntOp $1 $1 + 1
      WriteINIStr "$INSTDIR\${RECORD}" "Folders" "Count" "$1"
      WriteINIStr "$INSTDIR\${RECORD}" "Folders" "Folder$1" "$R7"
    ${EndIf}
  ${EndIf}
  ClearErrors
  CopyFiles /SILENT "$INSTDIR\Plug-ins\$R6" "$R7"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$R7\$R6"
    DetailPrint "$(CopyFailed) $R7"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(CopyFailed) $R7" /SD IDOK
  ${Else}
    DetailPrint "$R7\$R6"
    StrCpy $0 "$R7\$R6"
    Call RecordFile
  ${EndIf}
FunctionEnd

Function .onInit
  InitPluginsDir
  ${GetParameters} $R0
  Call ChooseDefaultLanguage
  ClearErrors
  ${GetOptions} $R0 "/LANGUAGE=" $R1
  ${IfNot} ${Errors}
    StrCpy $R2 ""
    !insertmacro AddLanguages FindLanguageFile
    ${If} $R2 == ""
      MessageBox MB_OK|MB_ICONSTOP "$(BadLanguage)$R1" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $LangFile $R2
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/PLUGINDIR=" $PluginDirArg
  ${If} ${Errors}
    StrCpy $PluginDirArg ""
  ${EndIf}
  StrCpy $OtherDir $PluginDirArg
  Call FindEditorFolders
FunctionEnd

Section "-Program"
  SetRegView 32
  SetOutPath "$INSTDIR"
  !insertmacro InstallProgramFiles

  ; The workspace saves point lists, default.col and experiences beside itself, as the user.
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$INSTDIR" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  DetailPrint "icacls: $0"

  ; Each module reads the view of its own bitness and starts the workspace of the same bitness.
  WriteRegStr HKLM "${PROGRAM_KEY}" "" "$INSTDIR\Color.exe"
  ${If} ${RunningX64}
    SetRegView 64
    WriteRegStr HKLM "${PROGRAM_KEY}" "" "$INSTDIR\Color64.exe"
    SetRegView 32
  ${EndIf}
  WriteRegStr HKCU "${USER_KEY}" "LanguageFileName" "$LangFile"

  ; Both modules in a folder of our own, copied from there into the editors' folders.
  SetOutPath "$INSTDIR\Plug-ins"
  File "${STAGE}/modules/Tintgate.8bf"
  File "${STAGE}/modules/Tintgate64.8bf"
  SetOutPath "$INSTDIR"
  ReadINIStr $RecordCount "$INSTDIR\${RECORD}" "Plug-ins" "Count"
  ${If} $RecordCount == ""
    StrCpy $RecordCount 0
  ${EndIf}
  ${If} $OtherDir != ""
    StrCpy $R7 $OtherDir
    StrCpy $R6 "Tintgate.8bf"
    Call CopyModule
    StrCpy $R6 "Tintgate64.8bf"
    Call CopyModule
  ${EndIf}
  ; Given a folder on the command line, a silent install copies there only.
  ${IfNot} ${Silent}
  ${OrIf} $PluginDirArg == ""
    ${For} $R1 1 $FolderCount
      ReadINIStr $R2 "$PLUGINSDIR\folders.ini" "F$R1" "Checked"
      ${If} $R2 == 1
        ReadINIStr $R7 "$PLUGINSDIR\folders.ini" "F$R1" "Path"
        ReadINIStr $R3 "$PLUGINSDIR\folders.ini" "F$R1" "Bits"
        ${If} $R3 == 64
          StrCpy $R6 "Tintgate64.8bf"
        ${Else}
          StrCpy $R6 "Tintgate.8bf"
        ${EndIf}
        Call CopyModule
      ${EndIf}
    ${Next}
  ${EndIf}

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brenholt"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Color.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; ---- Uninstalling -------------------------------------------------------------------------------

; What the workspace writes into its folder as the user works.
!macro UserFilePatterns DO
  !insertmacro ${DO} "*.pcl"
  !insertmacro ${DO} "*.col"
  !insertmacro ${DO} "exp*.exp"
  !insertmacro ${DO} "*.epf"
  !insertmacro ${DO} "*.shw"
!macroend
!macro CountUserFiles PATTERN
  FindFirst $R0 $R1 "$INSTDIR\${PATTERN}"
  ${If} $R1 != ""
    IntOp $R2 $R2 + 1
  ${EndIf}
  FindClose $R0
!macroend
!macro DeleteUserFiles PATTERN
  Delete "$INSTDIR\${PATTERN}"
!macroend

Section "Uninstall"
  SetRegView 32
  ReadINIStr $R0 "$INSTDIR\${RECORD}" "Plug-ins" "Count"
  ${For} $R1 1 $R0
    ReadINIStr $R2 "$INSTDIR\${RECORD}" "Plug-ins" "File$R1"
    ${If} $R2 != ""
      Delete "$R2"
    ${EndIf}
  ${Next}
  ReadINIStr $R0 "$INSTDIR\${RECORD}" "Folders" "Count"
  ${For} $R1 1 $R0
    ReadINIStr $R2 "$INSTDIR\${RECORD}" "Folders" "Folder$R1"
    ${If} $R2 != ""
      RMDir "$R2"
    ${EndIf}
  ${Next}
  Delete "$INSTDIR\Plug-ins\Tintgate.8bf"
  Delete "$INSTDIR\Plug-ins\Tintgate64.8bf"
  RMDir "$INSTDIR\Plug-ins"
  !insertmacro RemoveProgramFiles
  Delete "$INSTDIR\${RECORD}"
  Delete "$INSTDIR\Uninstall.exe"

  DeleteRegKey HKLM "${PROGRAM_KEY}"
  DeleteRegKey /ifempty HKLM "SOFTWARE\Brenholt\Photo Plugins"
  DeleteRegKey /ifempty HKLM "SOFTWARE\Brenholt"
  ${If} ${RunningX64}
    SetRegView 64
    DeleteRegKey HKLM "${PROGRAM_KEY}"
    DeleteRegKey /ifempty HKLM "SOFTWARE\Brenholt\Photo Plugins"
    DeleteRegKey /ifempty HKLM "SOFTWARE\Brenholt"
    SetRegView 32
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The user's own files stay unless the user says otherwise.
  StrCpy $R2 0
  !insertmacro UserFilePatterns CountUserFiles
  ${If} $R2 > 0
    ${GetParameters} $R3
    ClearErrors
    ${GetOptions} $R3 "/PURGE" $R4
    ${If} ${Errors}
      MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(UserFiles)" /SD IDNO IDNO keep
    ${EndIf}
    !insertmacro UserFilePatterns DeleteUserFiles
    DeleteRegKey HKCU "${USER_KEY}"
  ${Else}
    ; Never used: only the installer's own value is there.
    DeleteRegValue HKCU "${USER_KEY}" "LanguageFileName"
    DeleteRegKey /ifempty HKCU "${USER_KEY}"
  ${EndIf}
  keep:
  RMDir "$INSTDIR\Language"
  RMDir "$INSTDIR"
SectionEnd
