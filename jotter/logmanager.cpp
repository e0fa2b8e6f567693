#include "logmanager.h"

LogManager::LogManager() = default;
LogManager::~LogManager() = default;
