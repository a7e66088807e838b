; The installer of Chromira Plugin: the workspace in its program folder, the registry value each
; filter module reads, the modules in the plug-in folders of the editors, the interface language of
; the installing user, and an uninstaller that asks before it removes what the user made.
;
;   makensis -DVERSION=3.1.1.5 -DSTAGE=<stage> -DFILES_NSH=<Files.nsh> -DOUTFILE=<exe> Tintgate.nsi
;
; Command line of the installer (besides /S and /D=<folder>, which must come last):
;   /PLUGINDIR="<folder>" copy both modules there instead of into the editors' folders found
;   /LANGUAGE=<file>      interface language, e.g. Russian.ini (default: the one stored for the
;                         installing user by an earlier install or the workspace, else the system's)
; Exit codes: 0 installed; 2 refused command line, nothing installed; 3 installed, but a module could
; not be copied into a plug-in folder. Each run writes what it copied and what failed into
; "%TEMP%\Chromira Plugin Setup.log".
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
!define SETUP_LOG "$TEMP\${PRODUCT} Setup.log"
; The list view of the plug-in page.
!define /ifndef LVM_SETITEMSTATE 0x102B
!define /ifndef LVM_GETITEMSTATE 0x102C
!define /ifndef LVM_SETCOLUMNWIDTH 0x101E
!define /ifndef LVM_SETEXTENDEDLISTVIEWSTYLE 0x1036
!define /ifndef LVM_INSERTITEMW 0x104D
!define /ifndef LVM_INSERTCOLUMNW 0x1061
!define LVS_EX_CHECKBOXES_FULLROW 0x24
!define LV_STYLES 0x4009 ; report view without header, one selection shown always
!define LV_CHECKED 0x2000
!define LV_STATEMASK 0xF000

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
Var FolderList      ; the list view of the plug-in page
Var FolderKind      ; "ps64" for a 64-bit Photoshop's own folder
Var Photoshop64     ; how many of those were found
Var Failures        ; module copies that failed
Var LogFile

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
Page custom LanguagePage LanguagePageLeave
Page custom PluginPage PluginPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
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
LangString PluginText ${LANG_ENGLISH} "The filter module is copied into the checked plug-in folders, one for each editor found. Both modules also stay in $INSTDIR\Plug-ins."
LangString PluginText ${LANG_RUSSIAN} "Модуль фильтра копируется в отмеченные папки, по одной на каждый найденный редактор. Оба модуля остаются и в $INSTDIR\Plug-ins."
LangString NoEditors ${LANG_ENGLISH} "No photo editor with a plug-in folder was found."
LangString NoEditors ${LANG_RUSSIAN} "Не найдено ни одного фоторедактора с папкой модулей."
LangString OtherFolder ${LANG_ENGLISH} "Another plug-in folder (both modules are copied there):"
LangString OtherFolder ${LANG_RUSSIAN} "Другая папка модулей (туда копируются оба модуля):"
LangString BadLanguage ${LANG_ENGLISH} "Unknown language file in /LANGUAGE="
LangString BadLanguage ${LANG_RUSSIAN} "Неизвестный файл языка в /LANGUAGE="
LangString CopyFailed ${LANG_ENGLISH} "The filter module could not be copied to"
LangString CopyFailed ${LANG_RUSSIAN} "Не удалось скопировать модуль фильтра в"
LangString RelativeFolder ${LANG_ENGLISH} "/PLUGINDIR= needs a full path (such as C:\Editor\Plug-ins), not"
LangString RelativeFolder ${LANG_RUSSIAN} "Для /PLUGINDIR= нужен полный путь (например, C:\Editor\Plug-ins), а не"
LangString AccessFailed ${LANG_ENGLISH} "The access list could not be set on"
LangString AccessFailed ${LANG_RUSSIAN} "Не удалось задать права доступа для"
LangString FinishText ${LANG_ENGLISH} "${PRODUCT} is installed.$\r$\n$\r$\nIn your photo editor the filter is in the Filter menu, under Brenholt > Chromira..... (start the editor again if it is open).$\r$\n$\r$\nThe help and the uninstaller are in the Start menu under ${PRODUCT}."
LangString FinishText ${LANG_RUSSIAN} "${PRODUCT} установлен.$\r$\n$\r$\nВ фоторедакторе фильтр находится в меню «Фильтр», в подменю Brenholt > Chromira..... (если редактор открыт, запустите его заново).$\r$\n$\r$\nСправка и удаление программы — в меню «Пуск», в папке ${PRODUCT}."
LangString HelpLink ${LANG_ENGLISH} "Help"
LangString HelpLink ${LANG_RUSSIAN} "Справка"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall"
LangString UninstallLink ${LANG_RUSSIAN} "Удалить"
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

; $R1 a file name asked for; $R2 := the shipped name it matches (in any case), or "".
!macro FindLanguageFile FILE NAME ID
  ${If} $R1 == "${FILE}"
    StrCpy $R2 "${FILE}"
  ${EndIf}
!macroend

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
  ; An upgrade keeps what the user chose before, when that file is still shipped.
  ReadRegStr $R1 HKCU "${USER_KEY}" "LanguageFileName"
  ${If} $R1 != ""
    StrCpy $R2 ""
    !insertmacro AddLanguages FindLanguageFile
    ${If} $R2 != ""
      StrCpy $LangFile $R2
    ${EndIf}
  ${EndIf}
FunctionEnd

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

; $FolderPath as the system spells it: full, long names, no trailing backslash, so that one folder
; reached by two routes (a registry path ending in "\", a short name) is listed once.
Function NormalizeFolder
  System::Call 'kernel32::GetFullPathNameW(w "$FolderPath", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
  ${If} $1 <> 0
    StrCpy $FolderPath $0
  ${EndIf}
  System::Call 'kernel32::GetLongPathNameW(w "$FolderPath", w .r0, i ${NSIS_MAX_STRLEN}) i .r1'
  ${If} $1 <> 0
    StrCpy $FolderPath $0
  ${EndIf}
  ${Do}
    StrCpy $0 $FolderPath 1 -1
    StrLen $1 $FolderPath
    ${If} $0 != "\"
    ${OrIf} $1 <= 3
      ${Break}
    ${EndIf}
    StrCpy $FolderPath $FolderPath -1
  ${Loop}
FunctionEnd

; Adds $FolderPath for the module of $FolderBits bits when it exists and is not listed yet.
Function AddFolder
  Push $R8
  Push $R9
  Call NormalizeFolder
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
      ${If} $FolderKind == "ps64"
        IntOp $Photoshop64 $Photoshop64 + 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $FolderKind ""
  Pop $R9
  Pop $R8
FunctionEnd

; Every "<root>\<pattern>\<sub>" folder, for the module of BITS bits.
!macro AddFoldersLike ROOT PATTERN SUB BITS KIND
  FindFirst $R0 $R1 "${ROOT}\${PATTERN}"
  ${DoWhile} $R1 != ""
    ${If} $R1 != "."
    ${AndIf} $R1 != ".."
      StrCpy $FolderPath "${ROOT}\$R1\${SUB}"
      StrCpy $FolderBits ${BITS}
      StrCpy $FolderKind "${KIND}"
      Call AddFolder
    ${EndIf}
    FindNext $R0 $R1
  ${Loop}
  FindClose $R0
!macroend

; Photoshop records where each of its versions is installed.
!macro AddPhotoshopsOfView BITS KIND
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
      StrCpy $FolderKind "${KIND}"
      Call AddFolder
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
!macroend

Function FindEditorFolders
  StrCpy $FolderCount 0
  StrCpy $Photoshop64 0
  StrCpy $FolderKind ""
  Delete "$PLUGINSDIR\folders.ini"
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro AddPhotoshopsOfView 64 ps64
    SetRegView 32
    !insertmacro AddFoldersLike "$PROGRAMFILES64\Adobe" "Adobe Photoshop*" "Plug-ins" 64 ps64
    ; Every 64-bit Photoshop also loads the shared folder: a module there as well would show twice.
    ${If} $Photoshop64 = 0
      StrCpy $FolderPath "$COMMONFILES64\Adobe\Plug-Ins\CC"
      StrCpy $FolderBits 64
      Call AddFolder
    ${EndIf}
    !insertmacro AddFoldersLike "$PROGRAMFILES64\Corel" "*" "Plugins64" 64 ""
    !insertmacro AddFoldersLike "$PROGRAMFILES64" "IrfanView*" "Plugins\Adobe 8BF" 64 ""
    !insertmacro AddFoldersLike "$PROGRAMFILES64" "XnView*" "Plugins\8bf" 64 ""
  ${EndIf}
  !insertmacro AddPhotoshopsOfView 32 ""
  !insertmacro AddFoldersLike "$PROGRAMFILES32\Adobe" "Adobe Photoshop*" "Plug-ins" 32 ""
  !insertmacro AddFoldersLike "$PROGRAMFILES32\Corel" "*" "Plugins" 32 ""
  !insertmacro AddFoldersLike "$PROGRAMFILES32" "IrfanView*" "Plugins\Adobe 8BF" 32 ""
  !insertmacro AddFoldersLike "$PROGRAMFILES32" "XnView*" "Plugins\8bf" 32 ""
FunctionEnd

Function BrowseOtherDir
  ${NSD_GetText} $OtherDirField $0
  nsDialogs::SelectFolderDialog "$(OtherFolder)" $0
  Pop $0
  ${If} $0 != "error"
    ${NSD_SetText} $OtherDirField $0
  ${EndIf}
FunctionEnd

; Item $0 (from 0) of the list view: text $1, checked when $2 is 1.
Function AddListItem
  System::Call '*(&w${NSIS_MAX_STRLEN} "$1") p .r3'
  System::Call '*(i 1, i r0, i 0, i 0, i 0, p r3, i 0, i 0, p 0, i 0, i 0, i 0, p 0, p 0, i 0, i 0) p .r4'
  SendMessage $FolderList ${LVM_INSERTITEMW} 0 $4 $5
  ${If} $2 == 1
    System::Call '*$4(i 8, i r5, i 0, i ${LV_CHECKED}, i ${LV_STATEMASK})'
  ${Else}
    System::Call '*$4(i 8, i r5, i 0, i 0x1000, i ${LV_STATEMASK})'
  ${EndIf}
  SendMessage $FolderList ${LVM_SETITEMSTATE} $5 $4
  System::Free $4
  System::Free $3
FunctionEnd

Function PluginPage
  !insertmacro MUI_HEADER_TEXT "$(PluginTitle)" ""
  nsDialogs::Create 1018
  Pop $0
  ; three lines, for a long program folder
  ${NSD_CreateLabel} 0 0 100% 26u "$(PluginText)"
  Pop $0
  ; Every folder the modules will be copied to is in the list, however many there are.
  ${If} $FolderCount = 0
    ${NSD_CreateLabel} 0 28u 100% 12u "$(NoEditors)"
    Pop $0
    StrCpy $FolderList ""
  ${Else}
    nsDialogs::CreateControl "SysListView32" ${DEFAULT_STYLES}|${WS_TABSTOP}|${WS_VSCROLL}|${WS_HSCROLL}|${LV_STYLES} ${WS_EX_CLIENTEDGE} 0 28u 100% 80u ""
    Pop $FolderList
    SendMessage $FolderList ${LVM_SETEXTENDEDLISTVIEWSTYLE} ${LVS_EX_CHECKBOXES_FULLROW} ${LVS_EX_CHECKBOXES_FULLROW}
    System::Call '*(i 0, i 0, i 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0) p .r4'
    SendMessage $FolderList ${LVM_INSERTCOLUMNW} 0 $4
    System::Free $4
    ${For} $R1 1 $FolderCount
      ReadINIStr $R2 "$PLUGINSDIR\folders.ini" "F$R1" "Path"
      ReadINIStr $R3 "$PLUGINSDIR\folders.ini" "F$R1" "Bits"
      ReadINIStr $2 "$PLUGINSDIR\folders.ini" "F$R1" "Checked"
      IntOp $0 $R1 - 1
      StrCpy $1 "$R2 ($R3-bit)"
      Call AddListItem
    ${Next}
    ; One column as wide as the longest path; the list scrolls sideways when it is wider.
    SendMessage $FolderList ${LVM_SETCOLUMNWIDTH} 0 -1
  ${EndIf}
  ${NSD_CreateLabel} 0 112u 100% 10u "$(OtherFolder)"
  Pop $0
  ${NSD_CreateDirRequest} 0 124u 82% 12u "$OtherDir"
  Pop $OtherDirField
  ${NSD_CreateBrowseButton} 84% 124u 16% 12u "..."
  Pop $0
  ${NSD_OnClick} $0 BrowseOtherDir
  nsDialogs::Show
FunctionEnd

Function PluginPageLeave
  ${If} $FolderList != ""
    ${For} $R1 1 $FolderCount
      IntOp $0 $R1 - 1
      SendMessage $FolderList ${LVM_GETITEMSTATE} $0 ${LV_STATEMASK} $R5
      ${If} $R5 = ${LV_CHECKED}
        WriteINIStr "$PLUGINSDIR\folders.ini" "F$R1" "Checked" "1"
      ${Else}
        WriteINIStr "$PLUGINSDIR\folders.ini" "F$R1" "Checked" "0"
      ${EndIf}
    ${Next}
  ${EndIf}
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

; Appends the line $0 to the log of this run.
Function Log
  ${If} $LogFile != ""
    FileWriteUTF16LE $LogFile "$0$\r$\n"
  ${EndIf}
FunctionEnd

; $R9 := the folders from $R7 upwards that do not exist yet, each followed by "|".
Function MissingFolders
  Push $R8
  StrCpy $R8 $R7
  StrCpy $R9 ""
  ${DoUntil} ${FileExists} "$R8\*.*"
    StrCpy $R9 "$R8|$R9"
    ${GetParent} $R8 $0
    ${If} $0 == $R8
    ${OrIf} $0 == ""
      ${Break}
    ${EndIf}
    StrCpy $R8 $0
  ${Loop}
  Pop $R8
FunctionEnd

; $0 := the first entry of $R9 (a list of folders each followed by "|"), taken off $R9.
!macro TakeFolderBody
  StrCpy $1 0
  ${Do}
    StrCpy $2 $R9 1 $1
    ${If} $2 == "|"
    ${OrIf} $2 == ""
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  StrCpy $0 $R9 $1
  IntOp $1 $1 + 1
  StrCpy $R9 $R9 "" $1
!macroend
Function TakeFolder
  !insertmacro TakeFolderBody
FunctionEnd
Function un.TakeFolder
  !insertmacro TakeFolderBody
FunctionEnd

; Makes the folder $R7 and every missing folder above it, noting each one made in the record
; (topmost first) so that the uninstaller removes them again, deepest first, once they are empty.
Function MakeFolderRecorded
  Push $R9
  Call MissingFolders
  CreateDirectory "$R7"
  ${DoWhile} $R9 != ""
    Call TakeFolder
    ${If} ${FileExists} "$0\*.*"
      ReadINIStr $1 "$INSTDIR\${RECORD}" "Folders" "Count"
      IntOp $1 $1 + 1
      WriteINIStr "$INSTDIR\${RECORD}" "Folders" "Count" "$1"
      WriteINIStr "$INSTDIR\${RECORD}" "Folders" "Folder$1" "$0"
    ${EndIf}
  ${Loop}
  Pop $R9
FunctionEnd

; Copies the module $R6 (a file name in $INSTDIR\Plug-ins) into the folder $R7.
Function CopyModule
  ${IfNot} ${FileExists} "$R7\*.*"
    Call MakeFolderRecorded
  ${EndIf}
  ClearErrors
  CopyFiles /SILENT "$INSTDIR\Plug-ins\$R6" "$R7"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$R7\$R6"
    IntOp $Failures $Failures + 1
    StrCpy $0 "$(CopyFailed) $R7"
    Call Log
    DetailPrint "$0"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$0" /SD IDOK
  ${Else}
    DetailPrint "$R7\$R6"
    StrCpy $0 "$R7\$R6"
    Call Log
    Call RecordFile
  ${EndIf}
FunctionEnd

; Sets the access list given as SDDL in $1 on the file or folder $0, inheriting nothing.
Function SetAccess
  Push $0
  StrCpy $4 1
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w r1, i 1, *p .r2, p 0) i .r3'
  ${If} $3 <> 0
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r2, *i .r5, *p .r6, *i .r7) i .r3'
    ${If} $3 <> 0
      ; SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
      System::Call 'advapi32::SetNamedSecurityInfoW(w r0, i 1, i 0x80000004, p 0, p 0, p r6, p 0) i .r4'
    ${EndIf}
    System::Call 'kernel32::LocalFree(p r2)'
  ${EndIf}
  Pop $0
  ${If} $4 <> 0
    IntOp $Failures $Failures + 1
    StrCpy $0 "$(AccessFailed) $0 ($4)"
    DetailPrint "$0"
  ${Else}
    ; what was set, for whoever checks the install (some systems show a list of their own)
    StrCpy $0 "access $1 $0"
  ${EndIf}
  Call Log
FunctionEnd

; Everyone may read and run what is installed; only administrators and the system change it.
!define ACL_INSTALLED "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
; The program folder besides: users may add files (not folders) to it, and each user may change
; and delete the files that user made (the experiences, collections, point lists and examples).
!define ACL_PROGRAM_FOLDER "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;;0x2;;;BU)(A;OIIO;0x1301bf;;;CO)"
!macro ProtectInstalled PATH
  StrCpy $0 "${PATH}"
  StrCpy $1 "${ACL_INSTALLED}"
  Call SetAccess
!macroend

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
  ; A relative folder would be taken from the installer's working folder: refuse it.
  ${If} $PluginDirArg != ""
    StrCpy $1 $PluginDirArg 2 1
    StrCpy $2 $PluginDirArg 2
    ${If} $1 != ":\"
    ${AndIf} $2 != "\\"
      StrCpy $0 "$(RelativeFolder) $PluginDirArg"
      FileOpen $LogFile "${SETUP_LOG}" w
      Call Log
      FileClose $LogFile
      StrCpy $LogFile ""
      MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  StrCpy $OtherDir $PluginDirArg
  Call FindEditorFolders
FunctionEnd

Section "-Program"
  SetRegView 32
  StrCpy $Failures 0
  FileOpen $LogFile "${SETUP_LOG}" w
  StrCpy $0 "${PRODUCT} ${VERSION} into $INSTDIR"
  Call Log
  StrCpy $R7 $INSTDIR
  Call MissingFolders
  SetOutPath "$INSTDIR"
  ; Folders above the program folder that this install made, removed by the uninstaller when empty.
  ${DoWhile} $R9 != ""
    Call TakeFolder
    ${If} $0 != $INSTDIR
      ReadINIStr $1 "$INSTDIR\${RECORD}" "Parents" "Count"
      IntOp $1 $1 + 1
      WriteINIStr "$INSTDIR\${RECORD}" "Parents" "Count" "$1"
      WriteINIStr "$INSTDIR\${RECORD}" "Parents" "Folder$1" "$0"
    ${EndIf}
  ${Loop}
  StrCpy $0 "$INSTDIR"
  StrCpy $1 "${ACL_PROGRAM_FOLDER}"
  Call SetAccess
  !insertmacro InstallProgramFiles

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
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; What was installed stays as it is for every user but the administrators, whatever it
  ; inherited (an upgrade may meet files of an older install that every user could change).
  !insertmacro ProtectProgramFiles ProtectInstalled
  !insertmacro ProtectInstalled "$INSTDIR\Plug-ins"
  !insertmacro ProtectInstalled "$INSTDIR\Plug-ins\Tintgate.8bf"
  !insertmacro ProtectInstalled "$INSTDIR\Plug-ins\Tintgate64.8bf"
  !insertmacro ProtectInstalled "$INSTDIR\Uninstall.exe"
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

  ; The uninstaller's record names files it deletes as administrator: no user may change it.
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    !insertmacro ProtectInstalled "$INSTDIR\${RECORD}"
  ${EndIf}

  ; Start menu, for every user: the help of the chosen language and the uninstaller.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  ReadINIStr $0 "$INSTDIR\Language\$LangFile" "Language" "HelpFile"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$INSTDIR\$0"
    StrCpy $0 "QZPEn.Chm"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\$0"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(HelpLink).lnk" "$INSTDIR\$0"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(UninstallLink).lnk" "$INSTDIR\Uninstall.exe"
  SetShellVarContext current

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brenholt"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Color.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $Failures > 0
    StrCpy $0 "$Failures failed"
    Call Log
    SetErrorLevel 3
  ${EndIf}
  FileClose $LogFile
  StrCpy $LogFile ""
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
  ; noted topmost first: removed deepest first
  ReadINIStr $R0 "$INSTDIR\${RECORD}" "Folders" "Count"
  ${ForEach} $R1 $R0 1 - 1
    ReadINIStr $R2 "$INSTDIR\${RECORD}" "Folders" "Folder$R1"
    ${If} $R2 != ""
      RMDir "$R2"
    ${EndIf}
  ${Next}
  Delete "$INSTDIR\Plug-ins\Tintgate.8bf"
  Delete "$INSTDIR\Plug-ins\Tintgate64.8bf"
  RMDir "$INSTDIR\Plug-ins"
  !insertmacro RemoveProgramFiles
  ReadINIStr $R0 "$INSTDIR\${RECORD}" "Parents" "Count"
  StrCpy $R5 ""
  ${For} $R1 1 $R0
    ReadINIStr $R2 "$INSTDIR\${RECORD}" "Parents" "Folder$R1"
    ${If} $R2 != ""
      StrCpy $R5 "$R2|$R5"
    ${EndIf}
  ${Next}
  Delete "$INSTDIR\${RECORD}"
  Delete "$INSTDIR\Uninstall.exe"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  SetShellVarContext current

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
  ; then the folders above it that the install made, deepest first, each only when empty
  StrCpy $R9 $R5
  ${DoWhile} $R9 != ""
    Call un.TakeFolder
    RMDir "$0"
  ${Loop}
SectionEnd
