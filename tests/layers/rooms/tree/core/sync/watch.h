#pragma once
#include "core/names.h"
