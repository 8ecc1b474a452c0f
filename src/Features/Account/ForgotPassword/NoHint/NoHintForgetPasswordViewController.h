#pragma once

// The e-mail-sent screen lives beside the hint screen it follows.
#include "Features/Account/ForgotPassword/Hint/HintForgetPasswordViewController.h"
