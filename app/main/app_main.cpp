#include "app_main.h"

#include "app/home/home_page.h"

QWidget *pelto_app_main(QWidget *parent) {
    return new pelto::HomePage(parent);
}
