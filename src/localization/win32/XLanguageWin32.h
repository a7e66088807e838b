#pragma once
// What TXLanguage::Open asks of Windows: file existence, long path names, RCDATA resources.

#include "XLanguage.h"

TXLanguage::TEnvironment Win32XLanguageEnvironment();
