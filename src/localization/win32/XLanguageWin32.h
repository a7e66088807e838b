#pragma once
// What TXLanguage::Open asks of Windows: file existence, long path names, RCDATA resources.

#include "localization/XLanguage.h"

TXLanguage::TEnvironment Win32XLanguageEnvironment();
