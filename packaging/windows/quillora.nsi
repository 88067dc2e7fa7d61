; The Windows installer: a per-user install (no administrator rights) of the folder that
; scripts/build-windows lays out. Built with Debian's makensis:
;   makensis -DAPP_DIR=<laid-out folder> -DOUT_FILE=<setup.exe> -DICON=<icon.ico> -DVERSION=<version> quillora.nsi
; (the version is the one of cmake/version.cmake, which scripts/build-windows passes)
; The program is x86-64 only, and a 64-bit installer also runs where no 32-bit subsystem is
; installed (Wine without its i386 part in the tests).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Quillora"
!define BRAND "澄墨轩"
!ifndef VERSION
  !error "VERSION is not given: pass -DVERSION= with the version of cmake/version.cmake"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\app.quillora.desktop"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${BRAND} ${VERSION}"
OutFile "${OUT_FILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!include "webview2_detect.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillora.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetOutPath "$INSTDIR"
  ; A running copy holds its files; the service dies with the shell (job object).
  File /r "${APP_DIR}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${BRAND}.lnk" "$INSTDIR\quillora.exe" "" "$INSTDIR\quillora.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${BRAND} (${PRODUCT})"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillora.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; Without the WebView2 runtime the program opens in the browser; its own window needs the
  ; runtime, so point the user to Microsoft's page (the same check as the program's).
  Push "Microsoft\EdgeUpdate"
  Call QuilloraWebView2Installed
  Pop $0
  StrCmp $0 "1" webview2_found
  MessageBox MB_YESNO|MB_ICONEXCLAMATION \
    "没有找到 Microsoft Edge WebView2 运行时。${BRAND} 仍可在浏览器中使用；安装运行时后会在自己的窗口中打开。$\r$\n现在打开下载页面吗？" \
    /SD IDNO IDNO webview2_found
  ExecShell "open" "${WEBVIEW2_PAGE}"
  webview2_found:
SectionEnd

Section "Uninstall"
  ; The user's articles and settings live elsewhere (APPDATA, LOCALAPPDATA\Quillora) and stay.
  ; Only what the installer put there is removed: the folder may have been chosen by the
  ; user and hold other files, which a recursive delete of it would destroy.
  Delete "$SMPROGRAMS\${BRAND}.lnk"
  Delete "$INSTDIR\quillora.exe"
  Delete "$INSTDIR\quillora-server.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  RMDir /r "$INSTDIR\dist-h5"
  RMDir /r "$INSTDIR\icons"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
